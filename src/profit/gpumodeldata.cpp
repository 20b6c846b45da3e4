/*
 * Keeps the figures of GPU rigs and lets an INI file on disk override them. load() writes the
 * defaults when there is no file, falls back to them with one problem when the file cannot be
 * opened or is too large, and otherwise hands the bytes to read(). read() decodes them, lets
 * IniSections split them up, then lays each usable value over a copy of the built-in models and
 * notes a problem for what it could not use. The built-in list, m_models and
 * CalculatorTexts::GpuModels are matched by index alone, so their orders must change together.
 */
#include "profit/gpumodeldata.h"

#include "base/atomicfile.h"
#include "base/cp936.h"
#include "base/printabletext.h"
#include "profit/calculatortexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

#include <array>

using namespace Qt::StringLiterals;
namespace T = GpuModelTexts;

namespace {

// Every number of a model, in the file's order of keys, with its place in GpuModel.
struct NumberKey {
    // Held by reference: it must name a string that outlives the table, never a temporary.
    const QString& key;
    int GpuModel::*field;
};
// defaultContent() writes by this table and read() reads by it, so a number added here reaches
// both.
const std::array<NumberKey, 7> NumberKeys = {{
    {T::EtcHashrate, &GpuModel::etcHashrate},
    {T::EthHashrate, &GpuModel::ethHashrate},
    {T::ZecHashrate, &GpuModel::zecHashrate},
    {T::EtcPower, &GpuModel::etcPower},
    {T::EthPower, &GpuModel::ethPower},
    {T::ZecPower, &GpuModel::zecPower},
    {T::RigCost, &GpuModel::rigCost},
}};

// The built-in figures, in the order of CalculatorTexts::GpuModels.
const QList<GpuModel>& builtInModels()
{
    // Values are matched to GpuModel's fields by position: the first row is 68 Mh/s for ETC and
    // ETH, 1087 Sol/s, 820, 820 and 850 W, cost 752, no BIOS note. Reordering the int fields of
    // the struct would shift these figures without a compile error.
    static const QList<GpuModel> models = {
        {68, 68, 1087, 820, 820, 850, 752, {}, T::SixCards},
        {160, 160, 1560, 956, 956, 774, 1353, T::Bios470D4G, T::SixCards},
        {157, 157, 1760, 932, 932, 890, 1428, T::Bios4704G, T::SixCards},
        {180, 180, 1740, 1150, 1150, 1000, 1729, {}, T::SixCards},
        {165, 165, 1779, 1095, 1095, 976, 1503, T::Bios4804G, T::SixCards},
        {107, 107, 1742, 815, 815, 821, 1428, T::BiosNano, T::FourCards},
        {115, 115, 1732, 855, 855, 935, 1410, T::BiosFury, T::FourCards},
        {120, 120, 1859, 800, 800, 905, 1830, T::BiosFuryX, T::FourCards},
        {174, 174, 1950, 650, 650, 950, 2706, {}, T::FourCards},
    };
    return models;
}

// A whole number as the edit boxes take it: digits only, at most nine.
std::optional<int> wholeNumber(const QString& text)
{
    // Nine digits give at most 999999999, which fits an int, so toInt() cannot overflow. A sign, a
    // decimal point or a tenth digit gives nullopt; leading zeros are accepted.
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// A line of the file for a message: one line, not too long.
QString quoted(const QString& line)
{
    // A line of 41 characters is shown as its first 40 and an ellipsis.
    constexpr int Shown = 40;
    return printableLine(line.size() > Shown ? line.left(Shown) + u'…' : line);
}

// The file's sections as Windows finds them: names and keys without regard
// to case, the first of two equal sections or keys counting.
class IniSections {
public:
    IniSections(const QString& text, QStringList* problems)
    {
        // CR LF must come first among the alternatives: otherwise it would count as two breaks and
        // the line numbers in the messages would run ahead of the file.
        static const QRegularExpression lineBreak(u"\r\n|\n|\r"_s);
        const QStringList lines = text.split(lineBreak);
        QString section;
        bool inSection = false;
        bool repeated = false; // a second [name]: the first counts
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            // Trimming serves only to recognise blank lines, comments and headers. Values are cut
            // from the untrimmed line, so their spaces survive.
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u';'))
                continue;
            if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
                section = trimmed.mid(1, trimmed.size() - 2).trimmed().toCaseFolded();
                inSection = true;
                // The lines of a repeated section are skipped, not merged: a key that only the
                // second [name] has stays missing.
                repeated = m_sections.contains(section);
                if (!repeated)
                    m_sections.insert(section, {});
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            // This comes before the check for a repeated section, so unreadable lines are reported
            // there too.
            if (equals < 0 || !inSection || line.left(equals).trimmed().isEmpty()) {
                if (problems && ++m_badLines <= MaxBadLinesNamed)
                    problems->append(T::BadLine.arg(QString::number(i + 1), quoted(line)));
                continue;
            }
            if (repeated)
                continue;
            QHash<QString, QString>& keys = m_sections[section];
            const QString key = line.left(equals).trimmed().toCaseFolded();
            // The check keeps the first of two equal keys, as insert() would overwrite it. The
            // value starts after the first "=", so "a=b=c" stores "b=c" under "a".
            if (!keys.contains(key))
                keys.insert(key, line.mid(equals + 1));
        }
    }

    bool hasSection(const QString& name) const { return m_sections.contains(name.toCaseFolded()); }
    std::optional<QString> value(const QString& section, const QString& key) const
    {
        // Names are folded here just as the constructor folded them. "key=" yields an empty string
        // and an absent key nullopt, which lets read() report the two differently.
        const auto found = m_sections.constFind(section.toCaseFolded());
        if (found == m_sections.cend())
            return std::nullopt;
        const auto value = found->constFind(key.toCaseFolded());
        return value == found->cend() ? std::nullopt : std::optional(*value);
    }

private:
    // At most this many unreadable lines are named: a file of garbage is not
    // worth a message of ten thousand lines.
    static constexpr int MaxBadLinesNamed = 10;

    QHash<QString, QHash<QString, QString>> m_sections;
    int m_badLines = 0;
};

// The byte order mark alone decides for UTF-8; without it the bytes are taken as CP936, the
// encoding defaultContent() writes.
QString decodeFile(const QByteArray& bytes)
{
    // An editor may have saved the file as UTF-8 with a byte order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return Cp936::decode(bytes);
}

} // namespace

GpuModelData GpuModelData::builtIn()
{
    GpuModelData data;
    data.m_models = builtInModels();
    data.m_version = T::Version;
    return data;
}

QByteArray GpuModelData::defaultContent()
{
    QStringList lines;
    const QList<GpuModel>& models = builtInModels();
    for (qsizetype i = 0; i < models.size(); ++i) {
        const GpuModel& model = models.at(i);
        lines << u'[' + sectionOf(CalculatorTexts::GpuModels.at(i)) + u']';
        for (const NumberKey& number : NumberKeys)
            lines << number.key + u'=' + QString::number(model.*number.field);
        lines << T::BiosNote + u'=' + model.biosNote;
        lines << T::Cards + u'=' + model.cards;
    }
    lines << u'[' + T::VersionSection + u']';
    lines << T::VersionKey + u'=' + T::Version;
    // No line end after the last line.
    return Cp936::encode(lines.join(u"\r\n"));
}

GpuModelData GpuModelData::read(const QByteArray& bytes, QStringList* problems)
{
    // Problems are gathered here first, so that the code below can append without asking whether
    // the caller passed a list.
    QStringList found;
    const IniSections file(decodeFile(bytes), &found);

    // Starting from the built-in figures means that whatever is skipped below already has its
    // fallback.
    GpuModelData data = builtIn();
    for (qsizetype i = 0; i < data.m_models.size(); ++i) {
        const QString section = sectionOf(CalculatorTexts::GpuModels.at(i));
        // A missing section is told once, rather than once for each of its keys.
        if (!file.hasSection(section)) {
            found << T::MissingSection.arg(section);
            continue;
        }
        GpuModel& model = data.m_models[i];
        for (const NumberKey& number : NumberKeys) {
            // Taken before the field is overwritten, so a message names the figure that stays in
            // use: "82x" for an ETC power of 820 is reported with 820.
            const QString builtInValue = QString::number(model.*number.field);
            const std::optional<QString> text = file.value(section, number.key);
            if (!text) {
                found << T::MissingKey.arg(section, number.key, builtInValue);
            } else if (text->trimmed().isEmpty()) {
                found << T::EmptyValue.arg(section, number.key, builtInValue);
            } else if (const std::optional<int> value = wholeNumber(text->trimmed())) {
                model.*number.field = *value;
            } else {
                found << T::NotWhole.arg(section, number.key, quoted(*text), builtInValue);
            }
        }
        // An empty note is valid and replaces the built-in one, whereas blank cards below are a
        // problem and keep theirs.
        if (const std::optional<QString> note = file.value(section, T::BiosNote))
            model.biosNote = *note;
        else
            found << T::MissingText.arg(section, T::BiosNote);
        const std::optional<QString> cards = file.value(section, T::Cards);
        if (!cards)
            found << T::MissingText.arg(section, T::Cards);
        else if (cards->trimmed().isEmpty())
            found << T::EmptyValue.arg(section, T::Cards, model.cards);
        else
            model.cards = cards->trimmed();
    }
    if (const std::optional<QString> version = file.value(T::VersionSection, T::VersionKey))
        data.m_version = *version;
    else
        found << T::MissingText.arg(T::VersionSection, T::VersionKey);

    // Appended, so anything the caller's list already held stays.
    if (problems)
        *problems << found;
    return data;
}

QString GpuModelData::filePath(const QString& folder)
{
    return QDir(folder).filePath(T::FileName);
}

GpuModelData::Loaded GpuModelData::load(const QString& folder)
{
    const QString path = filePath(folder);
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone. Such a link is not
    // taken for a missing file: it goes on to open(), and a failure there is reported.
    if (!info.exists() && !info.isSymLink()) {
        // What is written equals the built-in figures, so they are returned without reading the
        // file back. A failed write still gives usable figures, plus the reason.
        const AtomicFile::Result written = AtomicFile::write(path, defaultContent(), AtomicFile::Readable);
        if (!written)
            return {builtIn(), {T::NotWritten.arg(shown, written.reason())}};
        return {builtIn(), {}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {builtIn(), {T::NotRead.arg(shown, file.errorString())}};
    if (file.size() > MaxFileBytes)
        return {builtIn(), {T::TooLarge.arg(shown, QString::number(MaxFileBytes))}};
    // Read one byte past the limit: a file that grows meanwhile is refused too.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return {builtIn(), {T::TooLarge.arg(shown, QString::number(MaxFileBytes))}};
    Loaded loaded;
    loaded.data = read(bytes, &loaded.problems);
    return loaded;
}

QString GpuModelData::sectionOf(const QString& model)
{
    // Writing and reading both take the section name from here, which keeps the two in agreement.
    return model == CalculatorTexts::Model370 ? CalculatorTexts::Section370 : model;
}

GpuModel GpuModelData::model(const QString& name) const
{
    // An unknown name gives index -1 and so the first model. With an empty list, as in a
    // default-constructed GpuModelData, value() returns a GpuModel of zeros instead of failing.
    const qsizetype index = CalculatorTexts::GpuModels.indexOf(name);
    return m_models.value(index < 0 ? 0 : index);
}
