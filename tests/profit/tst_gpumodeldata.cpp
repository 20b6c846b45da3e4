// The GPU model data file beside the program: written byte for byte when
// missing, read back with the operator's edits, damage named and mended
// with the built-in figures.

#include "tst_gpumodeldata.h"

#include "profit/calculatortexts.h"
#include "profit/gpumodeldata.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <iconv.h>

using namespace Qt::StringLiterals;

namespace {

// The file as the installation has always carried it, written out here by
// hand (UTF-8) so that the program's own table and encoder are not checked
// against themselves.
const QString DefaultText = uR"([370]
ETC算力=68
ETH算力=68
ZEC算力=1087
ETC功耗=820
ETH功耗=820
ZEC功耗=850
整机成本=752
BIOS说明=
显卡=6卡
[470D 4G]
ETC算力=160
ETH算力=160
ZEC算力=1560
ETC功耗=956
ETH功耗=956
ZEC功耗=774
整机成本=1353
BIOS说明=ZEC，BIOS参数：主频1216, 显存1800, 电压1.018v
显卡=6卡
[470 4G]
ETC算力=157
ETH算力=157
ZEC算力=1760
ETC功耗=932
ETH功耗=932
ZEC功耗=890
整机成本=1428
BIOS说明=ZEC，BIOS参数：主频1260, 显存1850, 电压1.02v
显卡=6卡
[480 8G]
ETC算力=180
ETH算力=180
ZEC算力=1740
ETC功耗=1150
ETH功耗=1150
ZEC功耗=1000
整机成本=1729
BIOS说明=
显卡=6卡
[480 4G]
ETC算力=165
ETH算力=165
ZEC算力=1779
ETC功耗=1095
ETH功耗=1095
ZEC功耗=976
整机成本=1503
BIOS说明=ZEC，BIOS参数：主频1280, 显存1900, 电压1.0375v
显卡=6卡
[Nano]
ETC算力=107
ETH算力=107
ZEC算力=1742
ETC功耗=815
ETH功耗=815
ZEC功耗=821
整机成本=1428
BIOS说明=ZEC，BIOS参数：主频980, 显存500, 电压1.13v
显卡=4卡
[Fury]
ETC算力=115
ETH算力=115
ZEC算力=1732
ETC功耗=855
ETH功耗=855
ZEC功耗=935
整机成本=1410
BIOS说明=ZEC，BIOS参数：主频1000, 显存500, 电压1.18v
显卡=4卡
[FuryX]
ETC算力=120
ETH算力=120
ZEC算力=1859
ETC功耗=800
ETH功耗=800
ZEC功耗=905
整机成本=1830
BIOS说明=ZEC，BIOS参数： 主频1050, 显存500, 电压1.12v
显卡=4卡
[GTX1070]
ETC算力=174
ETH算力=174
ZEC算力=1950
ETC功耗=650
ETH功耗=650
ZEC功耗=950
整机成本=2706
BIOS说明=
显卡=4卡
[版本说明]
版本说明=2017-02-14 基于 Claymore's ZCash AMD GPU Miner v12.0)"_s;

// glibc's converter, not the program's: what Windows' GB2312 code page gives.
QByteArray cp936(const QString& text)
{
    // iconv counts in bytes, so the text goes to UTF-8 first. An empty result means the conversion
    // failed, for example on a character that CP936 cannot hold.
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("CP936", "UTF-8");
    // iconv_open reports failure as the value -1 cast to its handle type, not as a null pointer.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Each UTF-8 byte gets two output bytes and there are 16 to spare, so the output cannot run
    // out of room: 显 is 3 bytes in UTF-8, reserves 6 and needs 2 in CP936.
    QByteArray out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* to = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    // The handle is closed before the result is looked at, so the failing path releases it too.
    iconv_close(cd);
    if (done == size_t(-1))
        return {};
    // iconv lowers outLeft by what it wrote, so size minus outLeft is the length of the converted
    // text; the rest is zero filling.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

QString withCrLf(QString text)
{
    // Expects text with bare LF line ends, as DefaultText has them; a text that already had CR LF
    // would come out with CR CR LF.
    return text.replace(u'\n', u"\r\n"_s);
}

QByteArray defaultBytes()
{
    return cp936(withCrLf(DefaultText));
}

QString dataPath(const QTemporaryDir& dir)
{
    return dir.filePath(GpuModelTexts::FileName);
}

} // namespace

void GpuModelDataTest::writtenWhenMissing()
{
    // A fresh folder holds no data file, so load() has to write one and still report no problem.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const GpuModelData::Loaded loaded = GpuModelData::load(dir.path());
    QVERIFY2(loaded.problems.isEmpty(), qPrintable(loaded.problems.join(u'\n')));

    const QByteArray written = readBytes(dataPath(dir));
    const QByteArray expected = defaultBytes();
    // The length is pinned on the expected bytes as well as on the written ones, so a failed
    // conversion in cp936(), which gives 0 bytes, cannot pass by matching an equally empty file.
    QCOMPARE(expected.size(), 1458);
    QCOMPARE(written.size(), 1458);
    QCOMPARE(written, expected);
    // GB2312 bytes, CR LF between lines and none after the last.
    QVERIFY(written.contains("\xCF\xD4\xBF\xA8=6\xBF\xA8")); // 显卡=6卡
    QVERIFY(written.endsWith("v12.0"));
    // Equal counts of CR LF, LF and CR mean that no CR or LF stands alone anywhere.
    QCOMPARE(written.count("\r\n"), written.count('\n'));
    QCOMPARE(written.count("\r\n"), written.count('\r'));
    // Nine models of a head and nine keys make 90 lines, and the version section adds 2. That is
    // 92 lines and so 91 breaks, as the last line has none.
    QCOMPARE(written.count("\r\n"), 91);

    // What was written reads back as the built-in figures.
    QStringList problems;
    // Parses the bytes just written without going through the disk again, so writer and parser are
    // held to each other as well as to the hand-written text.
    const GpuModelData read = GpuModelData::read(written, &problems);
    QVERIFY(problems.isEmpty());
    for (const QString& model : CalculatorTexts::GpuModels)
        QCOMPARE(read.model(model), GpuModelData::builtIn().model(model));
    QCOMPARE(read.versionNote(), u"2017-02-14 基于 Claymore's ZCash AMD GPU Miner v12.0"_s);
}

void GpuModelDataTest::readBackWithoutRewriting()
{
    // A file saved by an editor with LF line ends and a final line end is
    // the operator's: it is read, never replaced.
    QTemporaryDir dir;
    // These bytes differ from what the program writes in both the line ends and the final one, so
    // any rewriting shows up in the byte comparison below.
    const QByteArray edited = cp936(DefaultText + u'\n');
    QVERIFY(writeBytes(dataPath(dir), edited));
    const GpuModelData::Loaded loaded = GpuModelData::load(dir.path());
    QVERIFY2(loaded.problems.isEmpty(), qPrintable(loaded.problems.join(u'\n')));
    QCOMPARE(readBytes(dataPath(dir)), edited);
    QCOMPARE(loaded.data.model(u"GTX1070"_s).rigCost, 2706);
}

void GpuModelDataTest::editsHonoured()
{
    QTemporaryDir dir;
    QString text = withCrLf(DefaultText);
    // replace() changes every match, so each search text is long enough to hit one section only.
    // The blanks around 71 check that a number is read with the spaces about it ignored.
    text.replace(u"[370]\r\nETC算力=68\r\nETH算力=68"_s, u"[370]\r\nETC算力=70\r\nETH算力= 71 "_s);
    text.replace(u"整机成本=752\r\nBIOS说明=\r\n显卡=6卡"_s,
                 u"整机成本=690\r\nBIOS说明=主频1100 = 稳定\r\n显卡=8卡"_s);
    text.replace(u"版本说明=2017-02-14"_s, u"版本说明=2018-01-02"_s);
    // Names compare without case, as Windows does; a comment is passed over.
    text.replace(u"[Nano]"_s, u"; our Nano rigs\r\n[NANO]"_s);
    // The key is in lower case and the figure differs from the built-in 1742, so reading 1800
    // below shows that both the section [NANO] and this key were matched.
    text.replace(u"ZEC算力=1742"_s, u"zec算力=1800"_s);
    QVERIFY(writeBytes(dataPath(dir), cp936(text)));

    const GpuModelData::Loaded loaded = GpuModelData::load(dir.path());
    QVERIFY2(loaded.problems.isEmpty(), qPrintable(loaded.problems.join(u'\n')));
    // The model's name and its section's name differ here: "370 4G" is read from the section
    // [370].
    const GpuModel model = loaded.data.model(u"370 4G"_s);
    QCOMPARE(model.etcHashrate, 70);
    QCOMPARE(model.ethHashrate, 71);
    QCOMPARE(model.rigCost, 690);
    // The value is the rest of the line after the first "=".
    QCOMPARE(model.biosNote, u"主频1100 = 稳定"_s);
    QCOMPARE(model.cards, u"8卡"_s);
    QCOMPARE(loaded.data.model(u"Nano"_s).zecHashrate, 1800);
    QVERIFY(loaded.data.versionNote().startsWith(u"2018-01-02"_s));
}

void GpuModelDataTest::damaged_data()
{
    // A row replaces "from" with "to" in the CR LF default text; damaged() loads the result and
    // compares one model's figures and the wording of the problems.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("ethHashrate"); // what the model reads afterwards
    QTest::addColumn<QString>("biosNote");
    QTest::addColumn<QStringList>("named"); // fragments the problems name

    // The built-in note is what the model must show whether its line is intact or lost, so most
    // rows expect it unchanged.
    const QString nano = GpuModelTexts::BiosNano;
    QTest::newRow("letters in a number")
        << u"[Nano]\r\nETC算力=107\r\nETH算力=107"_s << u"[Nano]\r\nETC算力=107\r\nETH算力=1o7"_s << u"Nano"_s
        << 107 << nano << QStringList{u"[Nano]"_s, u"ETH算力"_s, u"1o7"_s, u"107"_s};
    // A decimal is refused as a whole: the figure falls back to 107 and is not cut to 10.
    QTest::newRow("decimal number") << u"[Nano]\r\nETC算力=107\r\nETH算力=107"_s
                                    << u"[Nano]\r\nETC算力=107\r\nETH算力=10.5"_s << u"Nano"_s << 107 << nano
                                    << QStringList{u"ETH算力"_s, u"10.5"_s};
    // An empty number counts as damage, unlike an empty BIOS说明, which the default file itself
    // contains.
    QTest::newRow("empty number") << u"[Nano]\r\nETC算力=107\r\nETH算力=107"_s
                                  << u"[Nano]\r\nETC算力=107\r\nETH算力="_s << u"Nano"_s << 107 << nano
                                  << QStringList{u"[Nano]"_s, u"ETH算力"_s};
    // The search text takes in the line end, so the whole line disappears and no blank line is
    // left in its place.
    QTest::newRow("key missing") << u"[Nano]\r\nETC算力=107\r\nETH算力=107\r\n"_s
                                 << u"[Nano]\r\nETC算力=107\r\n"_s << u"Nano"_s << 107 << nano
                                 << QStringList{u"[Nano]"_s, u"ETH算力"_s};
    // Replacing with an empty string takes the line out, which must be told apart from a note that
    // is present but empty.
    QTest::newRow("bios note missing") << u"BIOS说明="_s + nano + u"\r\n"_s << QString() << u"Nano"_s << 107
                                       << nano << QStringList{u"[Nano]"_s, u"BIOS说明"_s};
    // Renaming the head leaves the keys under a section that no model reads, so all of Nano's
    // figures have to come from the built-in ones.
    QTest::newRow("section missing") << u"[Nano]"_s << u"[Nano2]"_s << u"Nano"_s << 107 << nano
                                     << QStringList{u"[Nano]"_s};
    // Damage to the version section must be named without touching any model, so Nano still reads
    // 107.
    QTest::newRow("version missing") << u"版本说明=2017"_s << u"版本=2017"_s << u"Nano"_s << 107 << nano
                                     << QStringList{u"版本说明"_s};
    // The rest of the file still counts: the next key after the bad line is read.
    QTest::newRow("line without =") << u"[Fury]\r\nETC算力=115\r\nETH算力=115"_s
                                    << u"[Fury]\r\nETC算力=115\r\nsomething odd\r\nETH算力=118"_s << u"Fury"_s
                                    << 118 << GpuModelTexts::BiosFury << QStringList{u"something odd"_s};
    // A key above the first head belongs to no model. It is named as a problem, and Fury keeps its
    // 115.
    QTest::newRow("line before any section") << u"[370]"_s << u"ETH算力=1\r\n[370]"_s << u"Fury"_s << 115
                                             << GpuModelTexts::BiosFury << QStringList{u"ETH算力=1"_s};
}

void GpuModelDataTest::damaged()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, model);
    QFETCH(int, ethHashrate);
    QFETCH(QString, biosNote);
    QFETCH(QStringList, named);

    QTemporaryDir dir;
    QString text = withCrLf(DefaultText);
    // Without this check a row whose search text no longer matches would load an undamaged file
    // and fail for a misleading reason.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    const QByteArray bytes = cp936(text);
    QVERIFY(writeBytes(dataPath(dir), bytes));

    const GpuModelData::Loaded loaded = GpuModelData::load(dir.path());
    QVERIFY(!loaded.problems.isEmpty());
    const QString problems = loaded.problems.join(u'\n');
    // The problems are searched as one joined text, so a row does not depend on how the wording is
    // split over entries.
    for (const QString& fragment : named)
        QVERIFY2(problems.contains(fragment), qPrintable(problems));
    const GpuModel read = loaded.data.model(model);
    QCOMPARE(read.ethHashrate, ethHashrate);
    QCOMPARE(read.biosNote, biosNote);
    // Damage is reported, never repaired behind the operator's back.
    QCOMPARE(readBytes(dataPath(dir)), bytes);
}

void GpuModelDataTest::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("too large") << u"large"_s;
    QTest::newRow("a folder of that name") << u"folder"_s;
    QTest::newRow("binary garbage") << u"garbage"_s;
    QTest::newRow("folder not writable") << u"readonly"_s;
}

void GpuModelDataTest::unreadable()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (kind == u"large") {
        // The content starts as a good file and the semicolons merely lengthen its last line. It
        // is the size, 1458 bytes over the limit, that has to be refused.
        QVERIFY(writeBytes(dataPath(dir), defaultBytes() + QByteArray(GpuModelData::MaxFileBytes, ';')));
    } else if (kind == u"folder") {
        // The path exists but is a folder, so it can be neither read as a file nor written as a
        // missing one.
        QVERIFY(QDir(dir.path()).mkdir(GpuModelTexts::FileName));
    } else if (kind == u"garbage") {
        QByteArray junk;
        // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, zero
        // bytes and line ends among them.
        for (int i = 0; i < 5000; ++i)
            junk.append(char(i * 7 % 256));
        QVERIFY(writeBytes(dataPath(dir), junk));
    } else {
        // The locked folder is a child of the temporary one, which itself stays writable.
        folder = dir.filePath(u"locked"_s);
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Permission bits do not bind a user such as root. There load() would write its file and
        // report nothing, so the case is skipped once a probe file can be created.
        if (QFileInfo(folder).isWritable() || QFile(folder + u"/probe"_s).open(QIODevice::WriteOnly))
            QSKIP("running as a user who may write anywhere");
    }
    const GpuModelData::Loaded loaded = GpuModelData::load(folder);
    QVERIFY(!loaded.problems.isEmpty());
    // A garbage file names at most a few of its lines, not thousands.
    QVERIFY(loaded.problems.size() <= 20);
    // Whatever the trouble, the caller still gets a full set of figures: the built-in ones, for
    // each model in the list.
    for (const QString& model : CalculatorTexts::GpuModels)
        QCOMPARE(loaded.data.model(model), GpuModelData::builtIn().model(model));
    // Entries of a folder cannot be deleted without write permission on it, so it is given back
    // before the temporary folder is removed.
    if (kind == u"readonly")
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
