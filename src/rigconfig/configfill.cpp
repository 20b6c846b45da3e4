#include "rigconfig/configfill.h"

int ConfigFill::fillWallet(RigSettingsModel&, WalletLine, const QString&) { return 0; }
int ConfigFill::fillSenior(RigSettingsModel&, SeniorLine, const QString&) { return 0; }
int ConfigFill::fillPool(RigSettingsModel&, PoolLine, const QString&) { return 0; }
