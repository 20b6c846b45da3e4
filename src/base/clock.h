#pragma once

#include <QDateTime>

#include <atomic>

// Every "now" of the monitor comes from here, so tests can move time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Local time at the cost of a UTC reading. Asking the system for local time
// looks up the time zone each call (a file check), and the rig link asks once
// per report; the offset from UTC is looked up at most once a minute instead,
// so a change of summer time shows within that minute.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;

private:
    mutable std::atomic<qint64> m_offsetCheckedMs{0};
    mutable std::atomic<int> m_offsetSeconds{0};
};
