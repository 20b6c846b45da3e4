#include "rigconfig/coinswitch.h"

QString CoinSwitch::check(const CoinSwitchRequest&) { return {}; }
QList<RecordItem> CoinSwitch::items(const CoinSwitchRequest&, const QString&) { return {}; }
CommandSpec CoinSwitch::spec(const CoinSwitchRequest&) { return {}; }
