#include "rigconfig/walletcheck.h"

bool WalletCheck::isMainWallet(const QString&, const QString&) { return false; }
bool WalletCheck::isSecondWallet(const QString&, const QString&) { return false; }
bool WalletCheck::isPoolAccount(const QString&) { return false; }
