#include "tst_gpureadings.h"

#include "alarms/gpureadings.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What the pattern finds: the k-th match is GPU k, kept when its capture is a number.
QStringList byPattern(const QString& text, const QString& pattern)
{
    QStringList found;
    int gpu = 0;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext() && gpu < GpuReadings::MaxGpus;
         ++gpu) {
        const QString number = it.next().captured(1);
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok)
            found << u"%1=%2=%3"_s.arg(gpu).arg(number).arg(value);
    }
    return found;
}

QStringList byReader(const GpuReadingList& readings)
{
    QStringList found;
    for (const GpuReading& r : readings)
        found << u"%1=%2=%3"_s.arg(r.gpu).arg(r.text).arg(r.value);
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
    QTest::newRow("H/s") << u"H/s"_s << u"：(\\d*.\\d*|\\d*)H/s"_s << u"019.：：HH//s,\n😀"_s;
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
    QRandomGenerator random(7);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = int(random.bounded(1, 14));
        for (int i = 0; i < length; ++i)
            text += pieces[int(random.bounded(qsizetype(pieces.size())))];
        const GpuReadingList readings =
            unit == u"℃" ? GpuReadings::temperatures(text) : GpuReadings::hashrates(text, unit);
        const QStringList expected = byPattern(text, pattern);
        if (byReader(readings) != expected)
            QFAIL(qPrintable(u"text \"%1\": %2, the pattern finds %3"_s.arg(
                text, byReader(readings).join(u' '), expected.join(u' '))));
    }
}
