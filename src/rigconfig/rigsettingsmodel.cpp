/*
 * Table model behind the settings grid: a row per rig, with the config last received and the copy
 * being edited. setRigs makes the rows, load puts a rig's config into its row and opens it, and
 * setCell, setData and fill change the edited copy through write. applies says which columns a row
 * has, cellText turns the config into text and write turns text back, so a new column has to be
 * handled in all three. markSent makes the edited copy the new baseline for EditedRole. m_index
 * maps each key to its row and must be rebuilt whenever the rows are.
 */
#include "rigconfig/rigsettingsmodel.h"

#include "rigconfig/configtexts.h"
#include "rigconfig/configvalues.h"
#include "riglink/rigconfig.h"

using namespace Qt::StringLiterals;

namespace {

using Column = SettingsColumn;

QString on(bool value)
{
    return value ? u"1"_s : u"0"_s;
}

// The rows a column shows; every other row leaves the cell empty and closed.
bool poolColumnFits(Column column, const QString& coin)
{
    // The three columns show the same field, mpool, and the coin picks the one that fits: an ETC
    // rig's pool stands under EthPool and leaves the other two empty.
    switch (column) {
    case Column::ZecBtgPool:
        return coin == u"ZEC" || coin == u"BTG";
    case Column::EthPool:
        return ConfigValues::takesOwnPool(coin);
    case Column::XmrPool:
        return coin == u"XMR";
    default:
        return false;
    }
}

QString startupText(const RigConfig& c)
{
    // Two switches make four texts: startup on with Autoopen off is StartAtBoot, the reverse
    // StartMiningLater. write holds the opposite mapping and has to match.
    const bool boot = switchIsOn(c.startup);
    const bool later = switchIsOn(c.Autoopen);
    using namespace ConfigTexts;
    return boot ? (later ? StartBoth : StartAtBoot) : (later ? StartMiningLater : StartNeither);
}

} // namespace

RigSettingsModel::RigSettingsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RigSettingsModel::setRigs(const QList<const RigRecord*>& rigs)
{
    // The rows are replaced as a whole, so edits not yet sent are dropped, and every row has to be
    // loaded again.
    beginResetModel();
    m_rows.clear();
    m_index.clear();
    for (const RigRecord* rig : rigs) {
        // Null records are skipped, and of several records with one key the first wins, so that
        // m_index and m_rows stay one to one.
        if (!rig || m_index.contains(rig->key))
            continue;
        SettingsRow row;
        row.key = rig->key;
        row.coin = rig->coin;
        row.card = rig->card;
        // Until load brings the config only the miner name is known. Both copies start equal, so
        // nothing differs from the baseline.
        row.received.miner = rig->miner;
        row.edited = row.received;
        // The size before the append is the index the new row will get.
        m_index.insert(row.key, int(m_rows.size()));
        m_rows.append(row);
    }
    endResetModel();
}

void RigSettingsModel::load(const RigRecord& rig)
{
    const auto it = m_index.constFind(rig.key);
    if (it == m_index.cend())
        return;
    SettingsRow& row = m_rows[*it];
    row.coin = rig.coin;
    row.card = rig.card;
    // Both copies are replaced, so unsent edits in this row give way to the rig's own config.
    row.received = rig.currentConfig();
    row.edited = row.received;
    row.loaded = true;
    row.status.clear();
    rowChanged(*it);
}

void RigSettingsModel::markSent(const QList<RigKey>& keys)
{
    for (RigKey key : keys) {
        if (const auto it = m_index.constFind(key); it != m_index.cend()) {
            // Takes the edited copy as it stands at this call; from here on its cells no longer
            // count as edited.
            m_rows[*it].received = m_rows[*it].edited;
            rowChanged(*it);
        }
    }
}

void RigSettingsModel::setStatus(RigKey key, const QString& status)
{
    // The status is no part of the config, so its one cell is announced instead of the row, and an
    // unchanged text announces nothing.
    if (const auto it = m_index.constFind(key); it != m_index.cend() && m_rows[*it].status != status) {
        m_rows[*it].status = status;
        const QModelIndex cell = index(*it, int(Column::Status));
        emit dataChanged(cell, cell);
    }
}

const SettingsRow* RigSettingsModel::row(RigKey key) const
{
    const auto it = m_index.constFind(key);
    // Points into m_rows, so the pointer must not be kept across setRigs; an unknown key gives
    // null.
    return it == m_index.cend() ? nullptr : &m_rows[*it];
}

QList<RigKey> RigSettingsModel::keys() const
{
    QList<RigKey> out;
    out.reserve(m_rows.size());
    for (const SettingsRow& row : m_rows)
        out.append(row.key);
    return out;
}

QList<RigKey> RigSettingsModel::loadedKeys() const
{
    QList<RigKey> out;
    for (const SettingsRow& row : m_rows)
        if (row.loaded)
            out.append(row.key);
    return out;
}

int RigSettingsModel::fill(SettingsColumn column, const QString& value,
                           const std::function<bool(const SettingsRow&)>& match)
{
    int changed = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        SettingsRow& row = m_rows[i];
        // match is asked last and sees only loaded rows that have the column.
        if (!row.loaded || !applies(row, column) || !match(row))
            continue;
        // Counts real changes only: of five matching rows, two that come out unchanged leave a
        // result of 3.
        if (write(row, column, value)) {
            ++changed;
            rowChanged(i);
        }
    }
    return changed;
}

bool RigSettingsModel::setCell(RigKey key, SettingsColumn column, const QString& value)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend() || !m_rows[*it].loaded || !applies(m_rows[*it], column))
        return false;
    // False stands for a refused text as well as for a value that changes nothing.
    if (!write(m_rows[*it], column, value))
        return false;
    rowChanged(*it);
    return true;
}

bool RigSettingsModel::applies(const SettingsRow& row, SettingsColumn column)
{
    switch (column) {
    case Column::ZecBtgPool:
    case Column::EthPool:
    case Column::XmrPool:
        return poolColumnFits(column, row.coin);
    case Column::AmdFan:
        // Fan presets and temperature limits share the field tspeed, so a row has one of the two
        // columns. A card other than "N", an empty one included, gets the fan column.
        return row.card != u"N";
    case Column::NvidiaTemp:
        return row.card == u"N";
    case Column::Dual:
        return ConfigValues::isDualCapable(row.coin);
    case Column::DualWallet:
    case Column::DualPool:
    case Column::Weight:
        // Reads the edited switch, not the received one: turning dual mining on opens these three
        // cells before anything is sent.
        return ConfigValues::isDualCapable(row.coin) && switchIsOn(row.edited.ddig);
    default:
        // Coin, Card and Status come through here as well; flags and write keep them from being
        // edited.
        return true;
    }
}

QString RigSettingsModel::cellText(const SettingsRow& row, SettingsColumn column)
{
    const RigConfig& c = row.edited;
    switch (column) {
    case Column::Miner:
        return c.miner;
    case Column::Wallet:
        return c.wallet;
    case Column::Coin:
        return row.coin;
    case Column::ZecBtgPool:
    case Column::EthPool:
    case Column::XmrPool:
        return poolColumnFits(column, row.coin) ? c.mpool : QString();
    case Column::AmdFan:
        return row.card != u"N" ? c.tspeed : QString();
    case Column::NvidiaTemp:
        return row.card == u"N" ? c.tspeed : QString();
    case Column::Strength:
        return c.Strength;
    case Column::MinSpeed:
        return c.minspeed;
    case Column::Startup:
        // Before load the switches hold no answer from the rig, so the cell stays empty instead of
        // showing a state.
        return row.loaded ? startupText(c) : QString();
    case Column::Dual:
        if (!row.loaded || !ConfigValues::isDualCapable(row.coin))
            return {};
        return switchIsOn(c.ddig) ? ConfigTexts::DualOn : ConfigTexts::DualOff;
    case Column::DualWallet:
        // Depends on the coin alone, unlike applies: with dual mining off the stored wallet stays
        // visible in a closed cell. Pool and weight below do the same.
        return ConfigValues::isDualCapable(row.coin) ? c.dwallet : QString();
    case Column::DualPool:
        return ConfigValues::isDualCapable(row.coin) ? c.dpool : QString();
    case Column::Weight:
        return ConfigValues::isDualCapable(row.coin) ? c.weight : QString();
    case Column::Senior:
        return c.senior;
    case Column::Card:
        return row.card;
    case Column::Status:
        return row.status;
    case Column::Count:
        break;
    }
    return {};
}

bool RigSettingsModel::write(SettingsRow& row, SettingsColumn column, const QString& value)
{
    RigConfig& c = row.edited;
    // Some columns set two fields, so the whole config is compared at the end instead of the one
    // field shown.
    const RigConfig before = c;
    switch (column) {
    case Column::Miner:
        c.miner = value;
        break;
    case Column::Wallet:
        c.wallet = value;
        break;
    case Column::ZecBtgPool:
    case Column::EthPool:
    case Column::XmrPool:
        // A pool of the list is found by name; an own address is the node too,
        // so that no node left from earlier points the miner elsewhere.
        c.mpool = value;
        // In an ETC row "鱼池ETC" is on the list and clears mnode, while "鱼池ETH" is not on that
        // coin's list and goes into mnode too.
        c.mnode = ConfigValues::pools(row.coin).contains(value) ? QString() : value;
        break;
    case Column::AmdFan:
    case Column::NvidiaTemp:
        c.tspeed = value;
        break;
    case Column::Strength:
        c.Strength = value;
        break;
    case Column::MinSpeed:
        c.minspeed = value;
        break;
    case Column::Startup: {
        using namespace ConfigTexts;
        // The displayed texts are the values here, so another text is refused before either switch
        // is touched.
        if (value != StartBoth && value != StartAtBoot && value != StartMiningLater && value != StartNeither)
            return false;
        // StartAtBoot gives startup "1" and Autoopen "0"; StartNeither gives "0" for both.
        c.startup = on(value == StartBoth || value == StartAtBoot);
        c.Autoopen = on(value == StartBoth || value == StartMiningLater);
        break;
    }
    case Column::Dual:
        if (value != ConfigTexts::DualOn && value != ConfigTexts::DualOff)
            return false;
        c.ddig = on(value == ConfigTexts::DualOn);
        break;
    case Column::DualWallet:
        c.dwallet = value;
        break;
    case Column::DualPool:
        c.dpool = value;
        // The second coin follows the pool: "LBR-cc矿池" sets dcoin to "LBC". A pool not on the list
        // yields no coin, and dcoin keeps its value.
        if (const QString coin = ConfigValues::dualPoolCoin(value); !coin.isEmpty())
            c.dcoin = coin;
        break;
    case Column::Weight:
        c.weight = value;
        break;
    case Column::Senior:
        c.senior = value;
        break;
    // These are not fields of RigConfig, so there is nothing to write to.
    case Column::Coin:
    case Column::Card:
    case Column::Status:
    case Column::Count:
        return false;
    }
    return c != before;
}

void RigSettingsModel::rowChanged(int index)
{
    // One edit can alter other cells, as the Dual switch opens or closes wallet, pool and weight,
    // so the whole row is announced. Count is one past the last column.
    emit dataChanged(this->index(index, 0), this->index(index, int(Column::Count) - 1));
}

int RigSettingsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RigSettingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Column::Count);
}

QVariant RigSettingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SettingsRow& row = m_rows[index.row()];
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return cellText(row, column);
    case EditedRole: {
        // Renders the cell again from the received config and compares the texts. Turning Dual on
        // thus marks the Dual cell but not Weight, whose text is the same in both.
        SettingsRow sent = row;
        sent.edited = row.received;
        return row.loaded && cellText(row, column) != cellText(sent, column);
    }
    case ChoicesRole:
        return choices(row, column);
    case TypedRole:
        // The pool column of ETH, ETC and ETP is the one where an own address may be typed beside
        // the listed pools.
        return column == Column::EthPool;
    default:
        return {};
    }
}

QStringList RigSettingsModel::choices(const SettingsRow& row, SettingsColumn column)
{
    using namespace ConfigTexts;
    switch (column) {
    case Column::ZecBtgPool:
    case Column::EthPool:
    case Column::XmrPool:
        // Goes by the row's coin: ETH and ETC rows share a column but get different lists.
        return ConfigValues::pools(row.coin);
    case Column::AmdFan:
        return ConfigValues::amdFanPresets();
    case Column::NvidiaTemp:
        return ConfigValues::nvidiaTempLimits();
    case Column::Strength:
        return ConfigValues::intensities();
    case Column::Startup:
        return {StartBoth, StartAtBoot, StartMiningLater, StartNeither};
    case Column::Dual:
        return {DualOn, DualOff};
    case Column::DualPool:
        return ConfigValues::dualPools();
    default:
        return {};
    }
}

QVariant RigSettingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers, other roles and sections beyond the captions are left to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ConfigTexts::Columns.size())
        return ConfigTexts::Columns[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RigSettingsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const SettingsRow& row = m_rows[index.row()];
    const auto column = Column(index.column());
    // setData relies on this flag, so a cell closed here takes no edit from a view. Coin, Card and
    // Status are named because applies lets them through.
    if (row.loaded && applies(row, column) && column != Column::Coin && column != Column::Card &&
        column != Column::Status)
        f |= Qt::ItemIsEditable;
    return f;
}

bool RigSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // setCell announces the change itself; an edit that leaves the value as it was returns false.
    return setCell(m_rows[index.row()].key, Column(index.column()), value.toString());
}
