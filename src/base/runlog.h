#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <deque>

class Clock;
class LogFile;

struct RunLogEntry {
    QDateTime time;
    QString text;
};

// The run log: what the monitor does, stamped with local time. Keeps the
// newest entries (older ones stay in the log file) and writes every entry to
// the log file when one is attached. A log file that fails never stops this.
// When the file stops taking entries, one entry says so (not one per entry
// lost); when it takes them again, one entry says that.
class RunLog : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxEntries = 5000;

    explicit RunLog(const Clock& clock, QObject* parent = nullptr);

    void setLogFile(LogFile* file) { m_file = file; }

    // A run-log entry: shown and written to the file.
    void add(const QString& text);
    // A note for the file only (the link's own notes, diagnostics).
    void note(const QString& text);

    const std::deque<RunLogEntry>& entries() const { return m_entries; }

signals:
    // Emitted after the oldest entries were dropped, so a view that mirrors
    // entries() removes its first rows before the new one arrives.
    void entryAdded(const RunLogEntry& entry);
    // The oldest entries were dropped to keep the cap.
    void entriesDropped(int count);

private:
    void show(const RunLogEntry& entry);
    void write(const RunLogEntry& entry);

    const Clock& m_clock;
    LogFile* m_file = nullptr;
    std::deque<RunLogEntry> m_entries;
};

Q_DECLARE_METATYPE(RunLogEntry)
