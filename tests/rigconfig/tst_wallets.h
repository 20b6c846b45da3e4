#pragma once

#include <QObject>

// Wallet address checks: each coin's format and checksum, cc account names.
class WalletCheckTest : public QObject {
    Q_OBJECT
private slots:
    void hashesAtHand();
    void blake256Digests_data();
    void blake256Digests();
    void helpersEncodeKnownAddresses();
    void wallets_data();
    void wallets();
};
