#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One GPU model's rig as the data file describes it: figures of the whole
// rig, hashrates in Mh/s (ETC, ETH) and Sol/s (ZEC), power in W, cost in USDT.
struct GpuModel {
    int etcHashrate = 0;
    int ethHashrate = 0;
    int zecHashrate = 0;
    int etcPower = 0;
    int ethPower = 0;
    int zecPower = 0;
    int rigCost = 0;
    QString biosNote; // the card BIOS the ZEC figures rest on; empty where none apply
    QString cards;    // "6卡"

    bool operator==(const GpuModel&) const = default;
};

// The GPU model data file "显卡数据.inf" in the program folder: CP936, CR LF
// between lines, one section per model and [版本说明] at the end. The program
// writes its built-in content when the file is missing and reads the file
// back every time, so an operator's edits count. What the file gets wrong (a
// section or key missing, letters in a number, a line that is no INI line)
// is named in problems and takes the built-in figures; the rest of the file
// still counts.
class GpuModelData {
public:
    // A longer file is no data file of ours (the built-in one has 1458 bytes).
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    struct Loaded;

    // The built-in figures.
    static GpuModelData builtIn();
    // The built-in file, byte for byte as it is written out.
    static QByteArray defaultContent();
    // The file's text read the way Windows reads an INI file: "[name]" opens
    // a section, "key=value" lines belong to it, the value is the rest of the
    // line after the first "=". Blank lines and ";" comments are passed over.
    static GpuModelData read(const QByteArray& bytes, QStringList* problems);
    // The file in `folder`: written when missing, then read.
    static Loaded load(const QString& folder);
    static QString filePath(const QString& folder);

    // The section a model of the list reads: "370 4G" reads [370].
    static QString sectionOf(const QString& model);
    // A model of CalculatorTexts::GpuModels; any other name gives the first.
    GpuModel model(const QString& name) const;
    const QString& versionNote() const { return m_version; }

private:
    QList<GpuModel> m_models; // in the order of CalculatorTexts::GpuModels
    QString m_version;
};

struct GpuModelData::Loaded {
    GpuModelData data;
    // Empty when the file was written or read without fault.
    QStringList problems;
};
