/*
 * Counts the day's push messages and keeps the number in the ini file, so that a restart goes on
 * from it. The constructor calls load() once; after that the queries and changes call roll()
 * first, which starts a new day when the clock has passed the stored one. date() does not roll, so
 * a caller that needs the current day calls count() before it.
 */
#include "push/dailycap.h"

#include "base/clock.h"
#include "base/runlog.h"
#include "push/pushtexts.h"

#include <QDir>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

DailyCap::DailyCap(const QString& path, const Clock& clock, RunLog& log)
    : m_file(path), m_clock(clock), m_log(log)
{
    load();
}

void DailyCap::load()
{
    const bool stored = m_file.contains(Section, DateKey) || m_file.contains(Section, CountKey);
    const QDate date = QDate::fromString(m_file.value(Section, DateKey).trimmed(), DateFormat);
    bool ok = false;
    const int count = m_file.value(Section, CountKey).trimmed().toInt(&ok);
    // Neither key present is a first start and no error: m_date stays invalid and the next roll()
    // fills it in. One key without the other fails this check.
    if (m_file.isReadable() && (!stored || (date.isValid() && ok && count >= 0))) {
        m_date = date;
        m_count = stored ? count : 0;
        m_told = stored && m_file.value(Section, ToldKey).trimmed() == u'1';
        return;
    }
    // Hand-edited beyond reading: today starts again rather than never.
    m_log.add(PushTexts::CountFileUnreadable + QDir::toNativeSeparators(m_file.path()));
    m_date = QDate();
    m_count = 0;
}

int DailyCap::count()
{
    roll();
    return m_count;
}

void DailyCap::add()
{
    roll();
    ++m_count;
    save();
}

bool DailyCap::capTold()
{
    roll();
    return m_told;
}

void DailyCap::markCapTold()
{
    roll();
    m_told = true;
    save();
}

void DailyCap::raiseTo(int sent)
{
    roll();
    if (sent <= m_count)
        return;
    m_count = sent;
    save();
}

void DailyCap::roll()
{
    const QDate today = m_clock.now().date();
    // Only forward: a clock set back stays on the stored day.
    if (m_date.isValid() && today <= m_date)
        return;
    // The new day is not saved here; a restart before the next save reads the old date and rolls
    // to 0 again.
    m_date = today;
    m_count = 0;
    m_told = false;
}

void DailyCap::save()
{
    // One write: the count, the date it belongs to and the cap message's flag
    // are whole together, whatever stops the monitor.
    QList<IniFile::Entry> entries{{Section, CountKey, QString::number(m_count)},
                                  {Section, DateKey, m_date.toString(DateFormat)}};
    // A 1 left from an earlier day has to be overwritten with 0; where the key is not in the file,
    // it stays out until the cap is told.
    if (m_told || m_file.contains(Section, ToldKey))
        entries.append({Section, ToldKey, m_told ? QStringLiteral("1") : QStringLiteral("0")});
    if (m_file.setValues(entries)) {
        m_saveFailureTold = false;
        return;
    }
    if (!m_saveFailureTold)
        m_log.add(PushTexts::CountFileUnsaved + QDir::toNativeSeparators(m_file.path()));
    m_saveFailureTold = true;
}
