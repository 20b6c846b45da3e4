#pragma once

#include "riglink/rigrecord.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QTimer>

#include <vector>

class RigRegistry;

// The rig table: one row per rig the registry knows, online or offline. The
// registry owns the records; this model keeps only the row order and the
// ticks, with a hash from rig to row so a report finds its row at once.
//
// Cells show the values as the rig sent them. While a rig is not mining
// (just connected, starting, waiting, stopped or offline) the 总算力 cell
// shows its state text instead of a hashrate, so "断开连接" stands where the
// operator looks for the speed; the other cells keep the last values the rig
// sent, which tell what it was doing before it stopped.
//
// Updates are coalesced: every change marks its row, and one pass of the
// event loop later the model emits one dataChanged per contiguous run of rows
// (or a single one for the whole table when most rows changed). Ticks and the
// view's selection survive updates because rows never reset for them.
//
// Sorting happens here, on request (a header click): rows do not jump while
// the values behind them change, and new rigs join at the end.
class RigTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tick, Miner, Speed, Shares, Rejected, RunTime, Delay, Gpu, Coin, Ip, ColumnCount };
    enum Role {
        // Numbers as double for the numeric columns (invalid for text that
        // is not a number), the shown text for the others.
        SortRole = Qt::UserRole + 1,
        KeyRole, // the row's RigKey
    };
    explicit RigTableModel(RigRegistry& registry, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Ascending puts small numbers and A before Z; text that is no number and
    // empty cells go last in either order. Column -1 restores arrival order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    RigKey keyAt(int row) const;
    // -1 when the rig has no row.
    int rowOf(RigKey key) const;
    const RigRecord* recordAt(int row) const;
    // The text a cell shows (what the search and the tests look at).
    QString cellText(int row, int column) const;

    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    // The ticked rigs in the table's order: the target of batch commands.
    QList<RigKey> tickedKeys() const;
    void tickAll();
    void untickAll();
    void invertTicks();
    // Removes every ticked offline rig from the registry and the table;
    // ticked online rigs stay. Returns how many were removed.
    int deleteTickedOffline();

    // Emits the pending row changes now instead of on the next pass.
    void flushUpdates();

private:
    struct Row {
        RigKey key = 0;
        bool ticked = false;
    };

    void onRigAdded(RigKey key);
    void onRigRemoved(RigKey key);
    void markDirty(RigKey key);
    void markDirtyList(const QList<RigKey>& keys);
    void emitTickColumnChanged();
    // Removes rows given in ascending order, in ranges from the bottom, or
    // with one reset when they are scattered.
    void removeRowsAscending(const std::vector<int>& rows);
    void applyOrder(const std::vector<int>& newOrder);
    void rebuildIndex();

    RigRegistry& m_registry;
    std::vector<Row> m_rows;
    QHash<RigKey, int> m_rowOf;
    std::vector<char> m_dirty; // per row
    int m_dirtyCount = 0;
    QTimer m_flushTimer;
    bool m_removing = false; // our own removals are not echoed row by row
};
