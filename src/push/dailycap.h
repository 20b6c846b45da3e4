#pragma once

#include "base/inifile.h"

#include <QDate>
#include <QString>

class Clock;
class RunLog;

// The push messages sent today, kept in lanmai.ini in the program folder
// (section "day": "date", "count", and "told" once the cap message went) so
// that a restart keeps the count. The day
// is the clock's local date: the count starts again once it passes the stored
// date, and a clock set back before it keeps counting under that date. A file
// that cannot be read counts from 0 with one run-log line; a save writes only
// its keys and keeps everything else in the file.
class DailyCap {
public:
    static inline const QString Section = QStringLiteral("day");
    static inline const QString DateKey = QStringLiteral("date");
    static inline const QString CountKey = QStringLiteral("count");
    static inline const QString ToldKey = QStringLiteral("told");

    DailyCap(const QString& path, const Clock& clock, RunLog& log);

    // Today's count (a new day has 0).
    int count();
    // One more message today.
    void add();
    // Today's count is at least `sent` (what the service counted).
    void raiseTo(int sent);
    // The cap message went today (it goes once a day, whatever the cap is then).
    bool capTold();
    void markCapTold();
    // The day the count belongs to.
    QDate date() const { return m_date; }

private:
    void load();
    void roll();
    void save();

    IniFile m_file;
    const Clock& m_clock;
    RunLog& m_log;
    QDate m_date;
    int m_count = 0;
    bool m_told = false;
    bool m_saveFailureTold = false;
};
