#pragma once

#include "riglink/rigconfig.h"
#include "riglink/rigrecord.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

// The columns of the settings grid, in their order.
enum class SettingsColumn {
    Miner,      // 矿工名: miner
    Wallet,     // 钱包: wallet
    Coin,       // 币种: the rig's coin (read only; changed by the coin switch)
    ZecBtgPool, // ZEC/BTG矿池: mpool of ZEC and BTG rigs
    EthPool,    // ETH/ETC/ETP矿池: mpool of ETH, ETC and ETP rigs (own addresses too)
    XmrPool,    // XMR矿池: mpool of XMR rigs
    AmdFan,     // 温度转速: tspeed of AMD rigs
    NvidiaTemp, // N卡ZEC最高限温: tspeed of NVIDIA rigs
    Strength,   // ZEC挖矿强度
    MinSpeed,   // 最低重启算力
    Startup,    // 启动运行: startup and Autoopen together
    Dual,       // 双挖: ddig
    DualWallet, // 双挖钱包: dwallet
    DualPool,   // 双挖币种及矿池: dpool (and dcoin with it)
    Weight,     // 双挖权重
    Senior,     // 高级命令
    Card,       // 显卡 (read only)
    Status,     // 状态: the checks' result (read only)
    Count
};

// One loaded rig: what it sent, what the operator made of it, the checks' word.
struct SettingsRow {
    RigKey key = 0;
    QString coin;
    QString card;
    bool loaded = false; // its configuration arrived
    RigConfig received;  // as the rig sent it (the grid's cache of the rig's answer)
    RigConfig edited;    // what goes out on 确认并更改设置
    QString status;

    bool isEdited() const { return edited != received; }
};

// The settings grid's rows: one per rig chosen for the window, in the order
// chosen. Cells show the edited configuration; a cell that differs from what
// the rig sent is marked (EditedRole) until it is sent. Values the
// lists do not know are shown and kept as they are.
class RigSettingsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The values an editable cell's editor offers (a QStringList).
    static constexpr int ChoicesRole = Qt::UserRole + 1;
    // Qt::UserRole + 2: true when the editor also takes typed text (own pools).
    static constexpr int TypedRole = Qt::UserRole + 2;
    // True on a cell whose value differs from what the rig sent: marked until sent.
    static constexpr int EditedRole = Qt::UserRole + 3;

    explicit RigSettingsModel(QObject* parent = nullptr);

    // The rigs of the window: rows in this order, nothing loaded yet.
    void setRigs(const QList<const RigRecord*>& rigs);
    // The rig's configuration arrived: its row shows it; edits are dropped.
    void load(const RigRecord& rig);
    // The rows were sent: what they hold now counts as the rig's own.
    void markSent(const QList<RigKey>& keys);
    void setStatus(RigKey key, const QString& status);

    const QList<SettingsRow>& rows() const { return m_rows; }
    const SettingsRow* row(RigKey key) const;
    QList<RigKey> keys() const;
    QList<RigKey> loadedKeys() const;

    // Writes value into one column of every row that match accepts; returns
    // how many rows changed. The fill windows go through this.
    int fill(SettingsColumn column, const QString& value,
             const std::function<bool(const SettingsRow&)>& match);
    // Sets one field of a row's edited configuration directly (advanced
    // commands after their check).
    bool setCell(RigKey key, SettingsColumn column, const QString& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Whether the cell applies to the row's coin and card at all.
    static bool applies(const SettingsRow& row, SettingsColumn column);
    static QString cellText(const SettingsRow& row, SettingsColumn column);
    // The values a cell's editor offers; empty for a free text cell.
    static QStringList choices(const SettingsRow& row, SettingsColumn column);

private:
    bool write(SettingsRow& row, SettingsColumn column, const QString& value);
    void rowChanged(int index);

    QList<SettingsRow> m_rows;
    QHash<RigKey, int> m_index;
};
