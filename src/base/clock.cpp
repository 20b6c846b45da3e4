/*
 * Adds a cached UTC offset to the system clock's milliseconds.
 */
#include "base/clock.h"

#include <QTimeZone>

QDateTime SystemClock::now() const
{
    constexpr qint64 OffsetRecheckMs = 60 * 1000;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 checked = m_offsetCheckedMs.load(std::memory_order_relaxed);
    // 0 marks the first call. A clock set back must force a lookup too, or the old offset would
    // hold until a minute past the last check.
    if (checked == 0 || ms - checked >= OffsetRecheckMs || ms < checked) {
        m_offsetSeconds.store(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc(), std::memory_order_relaxed);
        m_offsetCheckedMs.store(ms, std::memory_order_relaxed);
    }
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(m_offsetSeconds.load(std::memory_order_relaxed)));
}
