#pragma once

#include <QString>

class RigSettingsModel;

// The lines of the three fill windows and the grid rows each one writes.
namespace ConfigFill {

enum class WalletLine { ZEC, ETH, ETC, ETP, XMR, SC, DCR, CC };
// "钱包" of the coin's rigs, or "双挖钱包" of the rigs dual-mining SC, DCR on
// a wallet pool, or on a cc pool (account name). Returns the rows changed.
int fillWallet(RigSettingsModel& model, WalletLine line, const QString& value);

enum class SeniorLine { ZecAmd, EthSingle, EthDual, XmrAmd };
// "高级命令" of ZEC rigs with AMD cards; ETH, ETC and ETP rigs without dual
// mining; ETH and ETC rigs in dual mining; XMR rigs. The caller checks value first.
int fillSenior(RigSettingsModel& model, SeniorLine line, const QString& value);

enum class PoolLine { ZEC, BTG, ETH, ETC, ETP, XMR, Dual };
// The coin's pool column of its rigs, or "双挖币种及矿池" of rigs in dual mining.
int fillPool(RigSettingsModel& model, PoolLine line, const QString& value);

} // namespace ConfigFill
