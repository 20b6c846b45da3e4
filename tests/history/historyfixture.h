#pragma once

#include "history/historystore.h"

#include <QDateTime>
#include <QFuture>

// Rows for the history tests, at times the store keeps (within the samples'
// retention counted back from now).
namespace HistoryFixture {

inline constexpr qint64 HourMs = 3600 * 1000;
inline constexpr qint64 DayMs = 24 * HourMs;

// The start of the hour `hoursBack` hours before this one.
inline qint64 hourStart(int hoursBack)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return (now / HourMs - hoursBack) * HourMs;
}

inline RigSample sample(const QString& identity, qint64 startMs, double hashrate, const QString& name = {})
{
    RigSample s;
    s.identity = identity;
    s.name = name.isEmpty() ? identity : name;
    s.startMs = startMs;
    s.coin = QStringLiteral("ETC");
    s.unit = QStringLiteral("MH/s");
    s.hashrate = hashrate;
    s.tempMax = 71;
    s.tempMean = 65.5;
    s.gpuTemps = {60.f, 71.f};
    s.accepted = 10;
    s.rejected = 1;
    s.onlineSeconds = HistorySampleSeconds;
    s.latencyMs = 42;
    return s;
}

template <typename T> T result(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace HistoryFixture
