/*
 * Writes one value into one grid column for the rows that a line of a fill window is meant for.
 * Each public function maps its line to a column and a row predicate, then leaves the writing to
 * RigSettingsModel::fill and passes its count back. The dual predicates read the row's edited
 * values, so they follow what the grid holds now, while the coin and card come from the row
 * itself.
 */
#include "rigconfig/configfill.h"

#include "rigconfig/configvalues.h"
#include "rigconfig/rigsettingsmodel.h"
#include "riglink/rigconfig.h"

using namespace Qt::StringLiterals;

namespace ConfigFill {
namespace {

using Column = SettingsColumn;

// Both halves are needed: a ZEC row whose dual switch happens to be on does not count as dual
// mining.
bool isDualMining(const SettingsRow& row)
{
    return ConfigValues::isDualCapable(row.coin) && switchIsOn(row.edited.ddig);
}

// The second coin a row mines: its dual pool's, or the coin it names when the
// lists do not know the pool.
QString secondCoin(const SettingsRow& row)
{
    // With a pool listed for DCR the answer is DCR even if dcoin says SC; dcoin counts only when
    // the lookup comes back empty.
    const QString coin = ConfigValues::dualPoolCoin(row.edited.dpool);
    return coin.isEmpty() ? row.edited.dcoin : coin;
}

// An exact match, so a ZEC rig with an empty or different card value is passed over.
bool isZecAmd(const SettingsRow& row)
{
    return row.coin == u"ZEC" && row.card == u"A";
}

// ETH, ETC and ETP rigs that mine one coin (ETP never mines two).
bool isEthSingle(const SettingsRow& row)
{
    // An ETH row is single with its dual switch off and dual with it on, so the EthSingle and
    // EthDual lines never both match one row.
    const bool ethFamily = row.coin == u"ETH" || row.coin == u"ETC" || row.coin == u"ETP";
    return ethFamily && !isDualMining(row);
}

bool isXmr(const SettingsRow& row)
{
    return row.coin == u"XMR";
}

bool onAccountPool(const SettingsRow& row)
{
    return ConfigValues::isAccountPool(row.edited.dpool);
}

int fillCoin(RigSettingsModel& model, Column column, const QString& coin, const QString& value)
{
    // The predicate refers to the caller's coin, so fill has to be done with it before returning.
    return model.fill(column, value, [&coin](const SettingsRow& row) { return row.coin == coin; });
}

// A second coin's wallet; cc pools hold an account name instead, filled by the CC line.
int fillSecondWallet(RigSettingsModel& model, const QString& coin, const QString& value)
{
    // The three conditions keep a wallet address out of rows that mine one coin, that need an
    // account name, or that mine another second coin.
    return model.fill(Column::DualWallet, value, [&coin](const SettingsRow& row) {
        return isDualMining(row) && !onAccountPool(row) && secondCoin(row) == coin;
    });
}

} // namespace

int fillWallet(RigSettingsModel& model, WalletLine line, const QString& value)
{
    // Without a default label the compiler can warn when a new line has no case.
    switch (line) {
    case WalletLine::ZEC:
        return fillCoin(model, Column::Wallet, u"ZEC"_s, value);
    case WalletLine::ETH:
        return fillCoin(model, Column::Wallet, u"ETH"_s, value);
    case WalletLine::ETC:
        return fillCoin(model, Column::Wallet, u"ETC"_s, value);
    case WalletLine::ETP:
        return fillCoin(model, Column::Wallet, u"ETP"_s, value);
    case WalletLine::XMR:
        return fillCoin(model, Column::Wallet, u"XMR"_s, value);
    case WalletLine::SC:
        return fillSecondWallet(model, u"SC"_s, value);
    case WalletLine::DCR:
        return fillSecondWallet(model, u"DCR"_s, value);
    case WalletLine::CC:
        // Chosen by the kind of pool, whatever the second coin is. A dual row with DCR on a cc
        // pool is therefore reached by this line and not by the DCR line.
        return model.fill(Column::DualWallet, value,
                          [](const SettingsRow& row) { return isDualMining(row) && onAccountPool(row); });
    }
    // Reached only with a value outside the enumerators; it reports that no row changed.
    return 0;
}

int fillSenior(RigSettingsModel& model, SeniorLine line, const QString& value)
{
    switch (line) {
    case SeniorLine::ZecAmd:
        return model.fill(Column::Senior, value, isZecAmd);
    case SeniorLine::EthSingle:
        return model.fill(Column::Senior, value, isEthSingle);
    case SeniorLine::EthDual:
        return model.fill(Column::Senior, value, isDualMining);
    case SeniorLine::XmrAmd:
        return model.fill(Column::Senior, value, isXmr); // XMR runs on AMD cards only
    }
    return 0;
}

int fillPool(RigSettingsModel& model, PoolLine line, const QString& value)
{
    switch (line) {
    case PoolLine::ZEC:
        // ZEC and BTG share one pool column, as ETH, ETC and ETP share another. The coin test
        // keeps a ZEC pool out of the BTG rows.
        return fillCoin(model, Column::ZecBtgPool, u"ZEC"_s, value);
    case PoolLine::BTG:
        return fillCoin(model, Column::ZecBtgPool, u"BTG"_s, value);
    case PoolLine::ETH:
        return fillCoin(model, Column::EthPool, u"ETH"_s, value);
    case PoolLine::ETC:
        return fillCoin(model, Column::EthPool, u"ETC"_s, value);
    case PoolLine::ETP:
        return fillCoin(model, Column::EthPool, u"ETP"_s, value);
    case PoolLine::XMR:
        return fillCoin(model, Column::XmrPool, u"XMR"_s, value);
    case PoolLine::Dual:
        // Dual mining alone decides here, so rows with different second coins all get the same
        // value.
        return model.fill(Column::DualPool, value, isDualMining);
    }
    return 0;
}

} // namespace ConfigFill
