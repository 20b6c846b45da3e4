#pragma once

#include <QString>

// Wallet address checks that catch typos: each coin's published address
// format and, where the project has the hash at hand, its checksum.
namespace WalletCheck {

// A main coin's wallet: ZEC, BTG, ETH, ETC, ETP, XMR. False for an unknown coin.
bool isMainWallet(const QString& coin, const QString& address);
// A second coin's wallet: SC or DCR (LBC and PASC are mined on cc pools only).
bool isSecondWallet(const QString& coin, const QString& address);
// An account name on a cc pool.
bool isPoolAccount(const QString& account);

} // namespace WalletCheck
