/*
 * Keeps a display copy of the run log's entries and passes changes on to the view in batches. The
 * log's signals only fill m_pending or add to m_pendingDrops and start a single-shot timer. When
 * it fires, flush() applies the drops and then the additions, so m_rows changes nowhere else once
 * the constructor has run. Until then the rows shown lag behind the log by about one interval.
 */
#include "console/runlogmodel.h"

#include "base/printabletext.h"

#include "console/consoletexts.h"

#include <QRegularExpression>

namespace {
// Rig texts often begin with a line break; it carries no meaning on one row.
QString trimBreaks(const QString& text)
{
    static const QRegularExpression edges(QStringLiteral("^[\\r\\n]+|[\\r\\n]+$"));
    QString out = text;
    // Removes every match, so both ends go in one call: "\r\nabc\n" becomes "abc". Breaks between
    // words stay, for the tooltip.
    out.remove(edges);
    return out;
}
} // namespace

RunLogModel::RunLogModel(const RunLog& log, QObject* parent) : QAbstractTableModel(parent)
{
    // No view can be attached yet, so the rows the log already holds go in without insert
    // notifications.
    for (const RunLogEntry& entry : log.entries())
        m_rows.push_back(makeRow(entry));

    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(FlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RunLogModel::flush);
    connect(&log, &RunLog::entryAdded, this, &RunLogModel::onEntryAdded);
    connect(&log, &RunLog::entriesDropped, this, &RunLogModel::onEntriesDropped);
}

int RunLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RunLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RunLogModel::data(const QModelIndex& index, int role) const
{
    // Also turns away an index of another model or a row past the end, which keeps the m_rows
    // access below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == TimeColumn ? row.time : row.text;
    case Qt::ToolTipRole:
        // The whole text with its line breaks, for entries wider than the column.
        return index.column() == TextColumn && row.fullText != row.text ? QVariant(row.fullText) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant RunLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == TimeColumn ? ConsoleTexts::ColumnTime : ConsoleTexts::ColumnText;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags RunLogModel::flags(const QModelIndex& index) const
{
    // Selectable rows, nothing to tick or edit.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

QString RunLogModel::timeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

RunLogModel::Row RunLogModel::makeRow(const RunLogEntry& entry)
{
    QString full = trimBreaks(entry.text);
    return {timeText(entry.time), printableLine(full), full};
}

void RunLogModel::onEntryAdded(const RunLogEntry& entry)
{
    m_pending.push_back(makeRow(entry));
    // A running timer is left alone. Restarting it for each entry would put the flush off for as
    // long as entries keep coming; this way entries at 0, 20 and 40 ms all appear at about 50 ms.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RunLogModel::onEntriesDropped(int count)
{
    if (count <= 0)
        return;
    m_pendingDrops += count;
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RunLogModel::flush()
{
    // Drops always take the oldest entries: first the rows shown, then any
    // pending ones that were dropped before they were ever shown.
    if (m_pendingDrops > 0) {
        // With 3 rows shown, 2 pending and 4 drops, all 3 rows go, then 1 pending entry, and the
        // last one is inserted below as row 0.
        const int shown = int(m_rows.size());
        const int fromRows = std::min(m_pendingDrops, shown);
        if (fromRows > 0) {
            beginRemoveRows({}, 0, fromRows - 1);
            m_rows.erase(m_rows.begin(), m_rows.begin() + fromRows);
            endRemoveRows();
        }
        const int fromPending = std::min(m_pendingDrops - fromRows, int(m_pending.size()));
        m_pending.erase(m_pending.begin(), m_pending.begin() + fromPending);
        m_pendingDrops = 0;
    }
    if (!m_pending.empty()) {
        // Taken after the removal, which shifts the row numbers. The last row is inclusive: 3
        // entries after 10 rows are announced as 10 to 12.
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(m_pending.size()) - 1);
        std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_rows));
        m_pending.clear();
        endInsertRows();
    }
}
