/*
 * Scans the model's rows from top to bottom and keeps the key of the rig found, where the next
 * search goes on. A search without a hit clears the key.
 */
#include "console/rigsearch.h"

#include "console/rigtablemodel.h"

bool rigMatches(const RigRecord& record, SearchField field, const QString& text)
{
    const QString needle = text.trimmed();
    if (needle.isEmpty())
        return false;
    const QString& value = field == SearchField::Coin ? record.coin : record.miner;
    return value.contains(needle, Qt::CaseInsensitive);
}

int RigSearch::scan(int from, int to, SearchField field, const QString& text) const
{
    for (int row = from; row < to; ++row) {
        const RigRecord* record = m_model.recordAt(row);
        if (record && rigMatches(*record, field, text))
            return row;
    }
    return -1;
}

SearchResult RigSearch::found(int row)
{
    m_last = m_model.keyAt(row);
    return {SearchOutcome::Found, row};
}

SearchResult RigSearch::findFirst(SearchField field, const QString& text)
{
    const int row = scan(0, m_model.rowCount(), field, text);
    if (row >= 0)
        return found(row);
    m_last = 0;
    return {SearchOutcome::NothingFound, -1};
}

SearchResult RigSearch::findNext(SearchField field, const QString& text)
{
    // Without a remembered key, or when its row is gone, this is -1 and the scan starts at row 0.
    // After a hit in row 4 it starts at row 5; if nothing follows, rows 0 to 4 decide between
    // NoFurther and NothingFound.
    const int lastRow = m_last ? m_model.rowOf(m_last) : -1;
    const int start = lastRow + 1;
    const int row = scan(start, m_model.rowCount(), field, text);
    if (row >= 0)
        return found(row);
    m_last = 0;
    const bool matchesAbove = start > 0 && scan(0, start, field, text) >= 0;
    return {matchesAbove ? SearchOutcome::NoFurther : SearchOutcome::NothingFound, -1};
}
