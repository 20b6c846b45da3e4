#pragma once

#include <QString>

// The words of the three fill windows, each written once here. Their titles
// and fill buttons are the menu items that open them (ConfigTexts::FillWallet,
// FillSenior, FillPool), their 取消 ConfigTexts::Cancel.
namespace FillTexts {

// Wallet lines.
inline const QString ZecWallet = QStringLiteral("ZEC钱包");
inline const QString EthWallet = QStringLiteral("ETH钱包");
inline const QString EtcWallet = QStringLiteral("ETC钱包");
inline const QString EtpWallet = QStringLiteral("ETP钱包");
inline const QString XmrWallet = QStringLiteral("XMR钱包");
inline const QString ScWallet = QStringLiteral("SC钱包");
inline const QString DcrWallet = QStringLiteral("DCR钱包");
inline const QString CcAccount = QStringLiteral("CC账号");

// Advanced command lines.
inline const QString ZecAmdSenior = QStringLiteral("ZEC A卡");
inline const QString EthSingleSenior = QStringLiteral("ETH 单挖");
inline const QString EthDualSenior = QStringLiteral("ETH 双挖");
inline const QString XmrAmdSenior = QStringLiteral("XMR A卡");

// Pool lines.
inline const QString ZecPool = QStringLiteral("ZEC矿池");
inline const QString BtgPool = QStringLiteral("BTG矿池");
inline const QString EthPool = QStringLiteral("ETH矿池");
inline const QString EtcPool = QStringLiteral("ETC矿池");
inline const QString EtpPool = QStringLiteral("ETP矿池");
inline const QString XmrPool = QStringLiteral("XMR矿池");
inline const QString DualPool = QStringLiteral("双挖矿池");

} // namespace FillTexts
