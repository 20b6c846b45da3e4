#pragma once

#include "riglink/commandbatch.h"

#include <QList>
#include <QString>

// One coin switch for many rigs: the new coin with its pool and wallet and,
// for ETH and ETC, dual mining with its second coin, weight and wallet.
struct CoinSwitchRequest {
    QString coin;
    QString pool;
    QString wallet;
    bool dual = false;
    QString dcoin;
    QString weight;
    QString dwallet;
};

namespace CoinSwitch {

// The text of the first check that fails (shown under the title 填写错误),
// or an empty text when the request may go out. Beyond empty inputs and the
// weight, the wallets must have their coin's address format.
QString check(const CoinSwitchRequest& request);
// The payload items for a rig with this card ("ZECA"/"ZECN" for ZEC).
QList<RecordItem> items(const CoinSwitchRequest& request, const QString& card);
// The batch operation: refuses NVIDIA rigs for XMR, sends "<SD:7>{ ...}".
CommandSpec spec(const CoinSwitchRequest& request);

} // namespace CoinSwitch
