#pragma once

#include "riglink/rigconfig.h"

#include <QList>
#include <QString>
#include <QStringList>

// The checks made before configurations go out, for one rig and for a batch.
namespace ConfigCheck {

struct RowResult {
    bool walletWrong = false; // main wallet, or the dual wallet or cc account
    int walletErrors = 0;     // 0, 1 or 2 (main and dual both wrong)
    bool poolWrong = false;   // an own pool address without a port
    bool weightWrong = false; // dual weight outside 1 to 99
    bool unsendable = false;  // a value the record cannot carry
    QString status;           // the text for 状态

    bool passed() const { return walletErrors == 0 && !poolWrong && !weightWrong && !unsendable; }
};

// The rig's coin and card tell which wallet and pool rules apply.
RowResult checkRow(const QString& coin, const QString& card, const RigConfig& config);

// An own pool address: host and a port 1 to 65535, with or without a scheme.
bool isOwnPoolAddress(const QString& address);

struct BatchResult {
    int wrongWallets = 0;
    int wrongPools = 0;
    int wrongWeights = 0;
    int unsendable = 0;

    bool passed() const { return wrongWallets + wrongPools + wrongWeights + unsendable == 0; }
    // The message under 设置信息有误: one line per kind of wrong input.
    QString message() const;
    void add(const RowResult& row);
};

} // namespace ConfigCheck
