#include "alarms/dailycap.h"

#include "alarms/pushtexts.h"
#include "base/clock.h"
#include "base/runlog.h"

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
    if (m_file.isReadable() && (!stored || (date.isValid() && ok && count >= 0))) {
        m_date = date;
        m_count = stored ? count : 0;
        m_told = stored && m_file.value(Section, ToldKey).trimmed() == u'1';
        m_dateSaved = stored;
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
    m_date = today;
    m_count = 0;
    m_told = false;
    m_dateSaved = false;
}

void DailyCap::save()
{
    // The count first: a save cut short between the two keys leaves the old
    // date, which the next start passes and counts from 0, never a stale
    // count under a new date.
    bool saved = m_file.setValue(Section, CountKey, QString::number(m_count));
    if (saved && (m_told || m_file.contains(Section, ToldKey)))
        saved = m_file.setValue(Section, ToldKey, m_told ? QStringLiteral("1") : QStringLiteral("0"));
    if (saved && !m_dateSaved) {
        saved = m_file.setValue(Section, DateKey, m_date.toString(DateFormat));
        m_dateSaved = saved;
    }
    if (saved) {
        m_saveFailureTold = false;
        return;
    }
    if (!m_saveFailureTold)
        m_log.add(PushTexts::CountFileUnsaved + QDir::toNativeSeparators(m_file.path()));
    m_saveFailureTold = true;
}
