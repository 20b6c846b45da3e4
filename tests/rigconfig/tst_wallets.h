#pragma once

#include <QObject>

// Wallet address checks: each coin's format and checksum, cc account names.
class WalletCheckTest : public QObject {
    Q_OBJECT
private slots:
    void hashesAtHand();
    void blake256_data();
    void blake256();
    void helpersEncodeKnownAddresses();
    void wallets_data();
    void wallets();
};
