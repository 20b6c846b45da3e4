/*
 * Shows the registry's rigs as table rows. For each row the model keeps a key and a tick, and cell
 * texts are read from the registry when asked for, so a changed rig needs a repaint but no
 * copying. Registry signals mark rows dirty, and a timer turns the marks into a few dataChanged
 * signals once control is back in the event loop. m_rows, m_dirty and m_rowOf describe the same
 * rows and must change together; deleting ticked rows and sorting flush the marks first.
 */
#include "console/rigtablemodel.h"

#include "console/tabletexts.h"
#include "console/tablevalues.h"
#include "riglink/rigregistry.h"

#include <algorithm>
#include <numeric>

namespace {

// Above this many separate runs a removal resets the table once: each run
// costs the view a pass over all rows, a reset costs one.
constexpr int MaxRemovalRanges = 32;
// Above this many separate runs an update repaints from the first changed
// row to the last in one go.
constexpr int MaxUpdateRanges = 32;

// The number a cell is sorted by; valid stays false for a cell without one, which sort() puts
// last.
struct NumberKey {
    bool valid = false;
    double value = 0;
};

} // namespace

RigTableModel::RigTableModel(RigRegistry& registry, QObject* parent)
    : QAbstractTableModel(parent), m_registry(registry)
{
    // A single shot with interval 0 fires when the event loop runs again, so a burst of registry
    // signals ends in one flush.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    connect(&m_flushTimer, &QTimer::timeout, this, &RigTableModel::flushUpdates);

    const auto& keys = registry.keys();
    m_rows.reserve(keys.size());
    for (RigKey key : keys)
        m_rows.push_back({key, false});
    // One flag per row, parallel to m_rows; m_dirtyCount is the number of flags that are set.
    m_dirty.assign(m_rows.size(), 0);
    rebuildIndex();

    connect(&registry, &RigRegistry::rigAdded, this, &RigTableModel::onRigAdded);
    connect(&registry, &RigRegistry::rigRemoved, this, &RigTableModel::onRigRemoved);
    connect(&registry, &RigRegistry::rigsChanged, this, &RigTableModel::markDirtyList);
    connect(&registry, &RigRegistry::rigOnline, this, &RigTableModel::markDirty);
    connect(&registry, &RigRegistry::rigOffline, this, &RigTableModel::markDirty);
    connect(&registry, &RigRegistry::rigSilent, this, &RigTableModel::markDirty);
    connect(&registry, &RigRegistry::rigStateChanged, this,
            [this](RigKey key, RigState, RigState) { markDirty(key); });
}

int RigTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RigTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RigTableModel::data(const QModelIndex& index, int role) const
{
    // Turns away indexes of another model or out of range, so the row can be used below without a
    // further check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return column == Tick ? QVariant() : QVariant(cellText(row, column));
    case Qt::CheckStateRole:
        return column == Tick ? QVariant(m_rows[row].ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
        return column == Tick ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case KeyRole:
        return QVariant::fromValue<qulonglong>(m_rows[row].key);
    case SortRole:
        switch (column) {
        case Tick:
            // Ticked sorts before unticked, the same order sort() uses for this column when
            // ascending.
            return m_rows[row].ticked ? 0 : 1;
        case Speed:
        case Shares:
        case Rejected:
        case Delay: {
            double value = 0;
            // A cell without a number, such as a speed cell showing a state, gives an invalid
            // QVariant instead of a misleading 0.
            return leadingNumber(cellText(row, column), &value) ? QVariant(value) : QVariant();
        }
        default:
            return cellText(row, column);
        }
    default:
        return {};
    }
}

bool RigTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Tick ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Any value other than Checked unticks, a partial check included. setTicked emits the change,
    // so it is not announced here again.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags RigTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == Tick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant RigTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Tick:
        return QString();
    case Miner:
        return TableTexts::ColumnMiner;
    case Speed:
        return TableTexts::ColumnSpeed;
    case Shares:
        return TableTexts::ColumnShares;
    case Rejected:
        return TableTexts::ColumnRejected;
    case RunTime:
        return TableTexts::ColumnRunTime;
    case Delay:
        return TableTexts::ColumnDelay;
    case Gpu:
        return TableTexts::ColumnGpu;
    case Coin:
        return TableTexts::ColumnCoin;
    case Ip:
        return TableTexts::ColumnIp;
    }
    return {};
}

RigKey RigTableModel::keyAt(int row) const
{
    // 0 stands for no rig; RigSearch relies on the same meaning.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row].key : 0;
}

int RigTableModel::rowOf(RigKey key) const
{
    return m_rowOf.value(key, -1);
}

// Returns nullptr for a row out of range, and also for a row whose rig has left the registry, so
// callers must test the result even for a valid row.
const RigRecord* RigTableModel::recordAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_registry.find(m_rows[row].key) : nullptr;
}

QString RigTableModel::cellText(int row, int column) const
{
    const RigRecord* r = recordAt(row);
    if (!r)
        return {};
    switch (column) {
    case Miner:
        return shownText(r->miner);
    case Speed: {
        // Not mining: the state says more than a stale or missing hashrate.
        const QString state = rigStateText(r->online ? r->state : RigState::Disconnected);
        return state.isEmpty() ? shownText(r->speed) : state;
    }
    case Shares:
        return shownText(r->Shares);
    case Rejected:
        return shownText(r->Rejected);
    case RunTime:
        return shownText(r->newtime);
    case Delay:
        return shownText(r->delay);
    case Gpu:
        return shownText(r->GPU);
    case Coin: {
        const QString coin = r->coin.trimmed();
        const QString version = r->version.trimmed();
        // Coin "ABC" with version "1.2" shows "ABC 1.2"; if one of them is blank the other stands
        // alone, without a stray space.
        if (coin.isEmpty() || version.isEmpty())
            return shownText(coin.isEmpty() ? version : coin);
        return shownText(coin + u' ' + version);
    }
    case Ip:
        return shownText(r->IP);
    default:
        return {};
    }
}

bool RigTableModel::isTicked(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[row].ticked;
}

void RigTableModel::setTicked(int row, bool ticked)
{
    // Setting the tick a row already has emits nothing, which spares the view a repaint.
    if (row < 0 || row >= int(m_rows.size()) || m_rows[row].ticked == ticked)
        return;
    m_rows[row].ticked = ticked;
    const QModelIndex i = index(row, Tick);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

QList<RigKey> RigTableModel::tickedKeys() const
{
    QList<RigKey> out;
    for (const Row& row : m_rows) {
        if (row.ticked)
            out.append(row.key);
    }
    return out;
}

void RigTableModel::tickAll()
{
    for (Row& row : m_rows)
        row.ticked = true;
    emitTickColumnChanged();
}

void RigTableModel::untickAll()
{
    for (Row& row : m_rows)
        row.ticked = false;
    emitTickColumnChanged();
}

void RigTableModel::invertTicks()
{
    for (Row& row : m_rows)
        row.ticked = !row.ticked;
    emitTickColumnChanged();
}

void RigTableModel::emitTickColumnChanged()
{
    // An empty table has no first or last row to build the range from.
    if (!m_rows.empty())
        emit dataChanged(index(0, Tick), index(int(m_rows.size()) - 1, Tick), {Qt::CheckStateRole});
}

// Asks the registry to remove the ticked rigs, then drops the rows whose rig it no longer has.
// Rigs the registry keeps retain their row and their tick. Returns the number of rows dropped.
int RigTableModel::deleteTickedOffline()
{
    flushUpdates();
    QList<RigKey> ticked;
    for (const Row& row : m_rows) {
        if (row.ticked)
            ticked.append(row.key);
    }
    // While this is set, onRigRemoved ignores the registry's signals. The rows then keep their
    // numbers until they are removed together below, instead of one by one.
    m_removing = true;
    m_registry.remove(ticked);
    m_removing = false;
    // Rows whose rig is gone: just removed, or removed from the registry before.
    std::vector<int> doomed;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (m_rows[row].ticked && !m_registry.find(m_rows[row].key))
            doomed.push_back(row);
    }
    removeRowsAscending(doomed);
    return int(doomed.size());
}

void RigTableModel::flushUpdates()
{
    // sort() and deleteTickedOffline() also call this directly, and the timer would then fire
    // later for nothing.
    m_flushTimer.stop();
    if (m_dirtyCount == 0)
        return;
    const int n = int(m_rows.size());
    std::vector<std::pair<int, int>> ranges;
    // With half the rows or more dirty, one range covers the table: 5 of 10 rows give 0 to 9. With
    // rows 1, 2, 3 and 7 dirty out of 10, the runs are 1 to 3 and 7 to 7.
    if (m_dirtyCount * 2 >= n) {
        ranges.emplace_back(0, n - 1);
    } else {
        for (int row = 0; row < n; ++row) {
            if (!m_dirty[row])
                continue;
            const int first = row;
            while (row + 1 < n && m_dirty[row + 1])
                ++row;
            ranges.emplace_back(first, row);
        }
        if (int(ranges.size()) > MaxUpdateRanges)
            ranges = {{ranges.front().first, ranges.back().second}};
    }
    // The marks are cleared before the signals go out, so a row marked again by a receiver stays
    // marked for the next flush.
    std::fill(m_dirty.begin(), m_dirty.end(), 0);
    m_dirtyCount = 0;
    // Starts at Miner because ticks announce their own changes in setTicked and
    // emitTickColumnChanged.
    for (const auto& [first, last] : ranges)
        emit dataChanged(index(first, Miner), index(last, ColumnCount - 1));
}

void RigTableModel::onRigAdded(RigKey key)
{
    // A key that already has a row is repainted in place; a second row would break the one-to-one
    // index.
    if (m_rowOf.contains(key)) {
        markDirty(key);
        return;
    }
    // New rigs go to the end, whatever column the table was last sorted by; they take their sorted
    // place at the next sort.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.push_back({key, false});
    m_dirty.push_back(0);
    m_rowOf.insert(key, row);
    endInsertRows();
}

void RigTableModel::onRigRemoved(RigKey key)
{
    if (m_removing)
        return;
    const int row = rowOf(key);
    if (row >= 0)
        removeRowsAscending({row});
}

void RigTableModel::markDirty(RigKey key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    // Counting a row once keeps m_dirtyCount equal to the number of set flags, on which the choice
    // in flushUpdates depends.
    if (!m_dirty[row]) {
        m_dirty[row] = 1;
        ++m_dirtyCount;
    }
    // A running timer is not restarted, so a steady stream of changes cannot put the repaint off.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RigTableModel::markDirtyList(const QList<RigKey>& keys)
{
    for (RigKey key : keys)
        markDirty(key);
}

// The rows must be ascending and without duplicates, or the runs come out wrong and other rows are
// removed. Rows 2, 3, 4 and 9 become the runs 2 to 4 and 9 to 9.
void RigTableModel::removeRowsAscending(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    std::vector<std::pair<int, int>> ranges;
    for (int row : rows) {
        if (!ranges.empty() && ranges.back().second + 1 == row)
            ranges.back().second = row;
        else
            ranges.emplace_back(row, row);
    }

    if (int(ranges.size()) > MaxRemovalRanges) {
        beginResetModel();
        std::vector<char> doomed(m_rows.size(), 0);
        for (int row : rows)
            doomed[row] = 1;
        // Closes the gaps in place: out never runs ahead of in, so no row is overwritten before it
        // has been read. The dirty flags move with their rows.
        std::size_t out = 0;
        for (std::size_t in = 0; in < m_rows.size(); ++in) {
            if (!doomed[in]) {
                m_rows[out] = m_rows[in];
                m_dirty[out] = m_dirty[in];
                ++out;
            }
        }
        m_rows.resize(out);
        m_dirty.resize(out);
        rebuildIndex();
        endResetModel();
    } else {
        // From the bottom, so the rows of the ranges above keep their numbers.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            const auto [first, last] = *it;
            beginRemoveRows({}, first, last);
            for (int row = first; row <= last; ++row)
                m_rowOf.remove(m_rows[row].key);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            m_dirty.erase(m_dirty.begin() + first, m_dirty.begin() + last + 1);
            // The rows below the gap have moved up, and their index entries must be right before
            // endRemoveRows lets views ask again.
            for (int row = first; row < int(m_rows.size()); ++row)
                m_rowOf[m_rows[row].key] = row;
            endRemoveRows();
        }
    }
    // Removed rows may have been dirty, so the count is taken anew from the flags that are left.
    m_dirtyCount = int(std::count(m_dirty.begin(), m_dirty.end(), 1));
}

void RigTableModel::rebuildIndex()
{
    m_rowOf.clear();
    m_rowOf.reserve(qsizetype(m_rows.size()));
    for (int row = 0; row < int(m_rows.size()); ++row)
        m_rowOf.insert(m_rows[row].key, row);
}

void RigTableModel::sort(int column, Qt::SortOrder order)
{
    // applyOrder moves the rows but not the dirty flags, so pending marks must be sent first or
    // they would end up on other rigs.
    flushUpdates();
    const int n = int(m_rows.size());
    std::vector<int> newOrder(n);
    std::iota(newOrder.begin(), newOrder.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;

    if (column < 0 || column >= ColumnCount) {
        // Arrival order: the registry's.
        newOrder.clear();
        std::vector<char> placed(n, 0);
        for (RigKey key : m_registry.keys()) {
            const int row = rowOf(key);
            if (row >= 0 && !placed[row]) {
                placed[row] = 1;
                newOrder.push_back(row);
            }
        }
        // Rows whose rig the registry no longer lists go to the end in their present order, so
        // that newOrder still names every row once, as applyOrder needs.
        for (int row = 0; row < n; ++row) {
            if (!placed[row])
                newOrder.push_back(row);
        }
    } else if (column == Tick) {
        // A stable sort keeps the present order among equal rows, so sorting by coin and then by
        // tick leaves each tick group ordered by coin.
        std::stable_sort(newOrder.begin(), newOrder.end(), [&](int a, int b) {
            return ascending ? m_rows[a].ticked > m_rows[b].ticked : m_rows[a].ticked < m_rows[b].ticked;
        });
    } else if (column == Speed || column == Shares || column == Rejected || column == Delay) {
        // The numbers are worked out once per row, not again at each comparison.
        std::vector<NumberKey> keys(n);
        for (int row = 0; row < n; ++row)
            keys[row].valid = leadingNumber(cellText(row, column), &keys[row].value);
        std::stable_sort(newOrder.begin(), newOrder.end(), [&](int a, int b) {
            const NumberKey& ka = keys[a];
            const NumberKey& kb = keys[b];
            // Cells without a number go last in both directions: 12, none, 3 becomes 3, 12, none
            // ascending and 12, 3, none descending. Two such cells count as equal, which a valid
            // sort order requires.
            if (ka.valid != kb.valid)
                return ka.valid;
            if (!ka.valid)
                return false;
            return ascending ? ka.value < kb.value : kb.value < ka.value;
        });
    } else {
        std::vector<QString> keys(n);
        // Folding the case here, once per row, lets the comparison below be case-sensitive and
        // still ignore case.
        for (int row = 0; row < n; ++row)
            keys[row] = cellText(row, column).toCaseFolded();
        std::stable_sort(newOrder.begin(), newOrder.end(), [&](int a, int b) {
            const QString& ka = keys[a];
            const QString& kb = keys[b];
            // Empty texts go last in both directions too, so the test comes before the direction
            // is looked at.
            if (ka.isEmpty() != kb.isEmpty())
                return kb.isEmpty();
            const int c = naturalCompare(ka, kb, Qt::CaseSensitive);
            return ascending ? c < 0 : c > 0;
        });
    }
    applyOrder(newOrder);
}

// newOrder holds, for each new row, the old row that goes there, and must contain every old row
// exactly once.
void RigTableModel::applyOrder(const std::vector<int>& newOrder)
{
    bool unchanged = true;
    for (int row = 0; row < int(newOrder.size()) && unchanged; ++row)
        unchanged = newOrder[row] == row;
    if (unchanged)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(m_rows.size());
    std::vector<Row> rows(m_rows.size());
    for (int newRow = 0; newRow < int(newOrder.size()); ++newRow) {
        // The reverse map, from old row to new: newOrder 2, 0, 1 gives newRowOf 1, 2, 0.
        newRowOf[newOrder[newRow]] = newRow;
        rows[newRow] = m_rows[newOrder[newRow]];
    }
    m_rows.swap(rows);
    rebuildIndex();
    // Views keep selection and current cell in persistent indexes. Moving these to the new rows
    // makes them follow their rig instead of staying at the old position.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(index(newRowOf[i.row()], i.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
