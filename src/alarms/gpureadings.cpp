/*
 * Pulls numbers out of a rig's GPU text by regular expression; both public functions choose a
 * pattern and leave the matching to read(), which numbers the GPUs by match order.
 */
#include "alarms/gpureadings.h"

#include <QRegularExpression>

#include <cmath>

namespace GpuReadings {

namespace {

QList<GpuReading> read(QStringView text, const QRegularExpression& pattern)
{
    QList<GpuReading> readings;
    int gpu = 0;
    // The counter follows matches, not readings: "65℃ ℃ 70℃" gives 65 for GPU 0 and 70 for GPU 2,
    // the bare sign using up GPU 1.
    for (auto it = pattern.globalMatch(text); it.hasNext() && gpu < MaxGpus; ++gpu) {
        const QString number = it.next().captured(1);
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok && std::isfinite(value))
            readings.append({gpu, number, value});
    }
    return readings;
}

} // namespace

QList<GpuReading> temperatures(QStringView gpuText)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d*)℃"));
    return read(gpuText, pattern);
}

QList<GpuReading> hashrates(QStringView gpuText, QStringView unit)
{
    static const QRegularExpression perSecond(QStringLiteral("：(\\d*.\\d*|\\d*)H/s"));
    static const QRegularExpression megaPerSecond(QStringLiteral(",(\\d*.\\d*)Mh/s"));
    if (unit == u"H/s")
        return read(gpuText, perSecond);
    if (unit == u"Mh/s")
        return read(gpuText, megaPerSecond);
    return {};
}

} // namespace GpuReadings
