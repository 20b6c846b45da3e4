/*
 * Stamps each text with the clock's time and passes it to the list, the file or both. write
 * compares the file's failed state before an append with its result, so only a change between
 * working and failing adds an entry of its own.
 */
#include "base/runlog.h"

#include "base/basetexts.h"
#include "base/clock.h"
#include "base/logfile.h"

#include <QDir>

RunLog::RunLog(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void RunLog::add(const QString& text)
{
    const RunLogEntry entry{m_clock.now(), text};
    show(entry);
    write(entry);
}

void RunLog::note(const QString& text)
{
    write(RunLogEntry{m_clock.now(), text});
}

void RunLog::show(const RunLogEntry& entry)
{
    if (m_entries.size() >= static_cast<size_t>(MaxEntries)) {
        // With the list at its cap this is 1, just enough room for the new entry.
        const int dropped = static_cast<int>(m_entries.size()) - MaxEntries + 1;
        m_entries.erase(m_entries.begin(), m_entries.begin() + dropped);
        emit entriesDropped(dropped);
    }
    m_entries.push_back(entry);
    emit entryAdded(m_entries.back());
}

void RunLog::write(const RunLogEntry& entry)
{
    if (m_file == nullptr)
        return;
    const bool failedBefore = m_file->failed();
    const bool written = m_file->append(entry.time, entry.text);
    // Equal means no change: fine before and written now, or failed before and refused again.
    if (written == !failedBefore)
        return;
    if (!written) {
        // Shown only: the file has just refused an entry.
        show(RunLogEntry{m_clock.now(),
                         BaseTexts::LogFileUnwritable + QDir::toNativeSeparators(m_file->path())});
    } else {
        // Written too, so the file itself shows where its gap ends.
        const RunLogEntry back{m_clock.now(),
                               BaseTexts::LogFileWritableAgain + QDir::toNativeSeparators(m_file->path())};
        show(back);
        m_file->append(back.time, back.text);
    }
}
