/*
 * Checks how a rig's GPU text is turned into numbered readings. The first test builds random texts
 * and compares what GpuText::read finds with what a regular expression finds, both written as
 * "index=text=number" so they compare as plain lists. The second sends fixed texts through an
 * AlarmFarm and then through the metrics exposition, and wants the same GPUs and temperatures from
 * both. In both tests a GPU's number is the position of its match in the text, not the number in
 * its GPU label.
 */
#include "tst_gpureadings.h"

#include "alarmfarm.h"
#include "metrics/exposition.h"
#include "riglink/gpufigures.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What the pattern finds: the k-th match is GPU k, kept when its capture is a number.
QStringList byPattern(const QString& text, const QString& pattern)
{
    QStringList found;
    // Counts matches, not kept numbers: a match without a number adds nothing but still uses up
    // its index. With the ℃ pattern, "℃62℃" gives an empty capture for 0 and then "1=62=62".
    int gpu = 0;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext() && gpu < GpuText::MaxGpus;
         ++gpu) {
        const QString number = it.next().captured(1);
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok)
            found << u"%1=%2=%3"_s.arg(gpu).arg(number).arg(value);
    }
    return found;
}

QStringList byReader(const QString& text, const GpuFigures& figures, GpuNumber GpuFigure::*which)
{
    QStringList found;
    // The index is the GPU, so an entry without a value is skipped without moving the later ones,
    // just as in byPattern.
    for (qsizetype gpu = 0; gpu < figures.size(); ++gpu) {
        const GpuNumber& n = figures[gpu].*which;
        if (n.has())
            found << u"%1=%2=%3"_s.arg(gpu).arg(n.in(text)).arg(n.value);
    }
    return found;
}

} // namespace

void GpuReadingsTest::sameMatchesAsThePatterns_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("alphabet");

    // Each alphabet holds what the pattern looks for, its near misses, a line
    // feed (the any-character skips it) and a character outside the BMP.
    QTest::newRow("℃") << u"℃"_s << u"(\\d*)℃"_s << u"0129.℃℃[]（）-\n"_s;
    // The dot is any character but a line feed, and the second alternative allows no digits at
    // all: "：H/s" matches with an empty capture and uses up an index.
    QTest::newRow("H/s") << u"H/s"_s << u"：(\\d*.\\d*|\\d*)H/s"_s << u"019.：：HH//s,\n😀"_s;
    // With no second alternative, at least one character must stand between the comma and the
    // unit, so ",Mh/s" alone is no match.
    QTest::newRow("Mh/s") << u"Mh/s"_s << u",(\\d*.\\d*)Mh/s"_s << u"019.,,MMhh/s：\n😀"_s;
}

void GpuReadingsTest::sameMatchesAsThePatterns()
{
    QFETCH(QString, unit);
    QFETCH(QString, pattern);
    QFETCH(QString, alphabet);

    // Whole pieces as rigs send them, mixed with single characters (code
    // points: the link hands over valid text only).
    QStringList pieces{u"GPU0["_s, u"12.5"_s, unit, u"："_s + u"7"_s + unit, u","_s + u"30.1"_s + unit};
    for (const char32_t c : alphabet.toUcs4())
        pieces << QString::fromUcs4(&c, 1);
    // A fixed seed gives the same texts on each run, so a failing round can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // The upper bound is exclusive: 1 to 13 pieces.
        const int length = int(random.bounded(1, 14));
        for (int i = 0; i < length; ++i)
            text += pieces[int(random.bounded(qsizetype(pieces.size())))];
        const bool degrees = unit == u"℃";
        const QStringList read = byReader(text, GpuText::read(text, degrees ? QString() : unit),
                                          degrees ? &GpuFigure::temperature : &GpuFigure::hashrate);
        const QStringList expected = byPattern(text, pattern);
        if (read != expected)
            QFAIL(qPrintable(
                u"text \"%1\": %2, the pattern finds %3"_s.arg(text, read.join(u' '), expected.join(u' '))));
    }
}

void GpuReadingsTest::alarmsAndMetricsAgree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // gpu=°C, in order: the k-th temperature is GPU k

    QTest::newRow("eth") << u"GPU0[61℃（55）,30.512Mh/s]GPU1[64℃（68）,30.988Mh/s]"_s << u"0=61 1=64"_s;
    QTest::newRow("labels are not counted")
        << u"GPU0[63℃（62）：305.1H/s]GPU12[58℃（50）：411.0H/s]"_s << u"0=63 1=58"_s;
    QTest::newRow("empty") << QString() << QString();
    // Matches 0, 1 and 4 have no digits before their ℃, so the 8 belongs to GPU 5 although its
    // label says GPU4.
    QTest::newRow("a ℃ without digits still takes its GPU")
        << u"GPU0[℃]GPU1[hot℃]GPU2[62℃]GPU3[7℃℃]GPU4[8℃]"_s << u"2=62 3=7 5=8"_s;
    QTest::newRow("any number of digits") << u"GPU0[1000℃]GPU1000[50℃]GPU2[099℃]"_s << u"0=1000 1=50 2=99"_s;
    QTest::newRow("label given again") << u"GPU2[℃]GPU2[62℃]GPU2[90℃]"_s << u"1=62 2=90"_s;
    QTest::newRow("missing ]") << u"GPU0[61℃GPU1[62℃]GPU2[63℃"_s << u"0=61 1=62 2=63"_s;
    QTest::newRow("degree outside the block") << u"GPU0[55]61℃GPU1[]"_s << u"0=61"_s;
    QTest::newRow("not a block") << u"GPU[50℃]GPUx[51℃]GPU3 [52℃]"_s << u"0=50 1=51 2=52"_s;
    QString many;
    QString expected;
    // Seventy blocks, with temperatures from 10 to 79; the expected list stops at MaxGpus, so it
    // follows the constant if that changes.
    for (int gpu = 0; gpu < 70; ++gpu) {
        many += u"GPU%1[%2℃]"_s.arg(gpu).arg(gpu + 10);
        if (gpu < GpuText::MaxGpus)
            expected += u"%1%2=%3"_s.arg(gpu ? u" "_s : QString()).arg(gpu).arg(gpu + 10);
    }
    QTest::newRow("more than the cap") << many << expected;
}

void GpuReadingsTest::alarmsAndMetricsAgree()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Every temperature in the table is above 1 °C: each GPU read raises one.
    AlarmFarm farm;
    farm.set(SettingKeys::AlarmTemperature, u"1"_s);
    farm.start();
    farm.connect(1, u"r1"_s, u"ETH"_s, text);
    QStringList alarmed;
    for (const AlarmNotice& n : farm.recorder.shown) {
        if (n.kind == AlarmKind::Temperature)
            alarmed << u"%1=%2"_s.arg(n.gpu).arg(n.value.toDouble());
    }

    FarmSnapshot snapshot;
    snapshot.online = 1;
    // The sample comes from the rig the farm has just registered, so alarms and metrics start from
    // one and the same reading of the text.
    snapshot.rigs.push_back(sampleOf(*farm.registry.findByConnection(1)));
    QStringList exposed;
    // Takes the gpu label, which must be the last one, and the value.
    static const QRegularExpression sample(
        u"^rigmonitor_rig_gpu_temperature_celsius\\{.*gpu=\"(\\d+)\"\\} (\\S+)$"_s);
    for (const QString& line : QString::fromUtf8(formatExposition(snapshot)).split(u'\n')) {
        if (const QRegularExpressionMatch m = sample.match(line); m.hasMatch())
            exposed << u"%1=%2"_s.arg(m.captured(1)).arg(m.captured(2).toDouble());
    }

    // Both lists are joined unsorted, so the order of the GPUs is checked too.
    QCOMPARE(alarmed.join(u' '), expected);
    QCOMPARE(exposed.join(u' '), expected);
}
