#pragma once

#include <QString>

// The words of the coin switch: its window, the input checks and the batch,
// each written once here. The window's title and button are
// ConfigTexts::SwitchCoin, the menu item that opens it; its 取消 ConfigTexts::Cancel.
namespace CoinSwitchTexts {

// Labels of the window.
inline const QString Coin = QStringLiteral("币种：");
inline const QString Pool = QStringLiteral("矿池：");
inline const QString Wallet = QStringLiteral("钱包：");
inline const QString Dual = QStringLiteral("启动双挖");
inline const QString DualCoin = QStringLiteral("双挖币种矿池：");
inline const QString DualWeight = QStringLiteral("双挖权重：");
inline const QString DualWallet = QStringLiteral("双挖钱包：");

// The input checks, under this title.
inline const QString InputWrongTitle = QStringLiteral("填写错误");
inline const QString DualEmpty = QStringLiteral("批量切换币种双挖钱包和双挖权重不能为空。");
inline const QString WeightOutOfRange = QStringLiteral("批量切换币种双挖权重必须是1到99的整数。");
inline const QString WalletEmpty = QStringLiteral("批量切换币种钱包不能为空。");
// A wallet that does not have its coin's address format: the rigs would mine for nobody.
inline const QString WalletWrong = QStringLiteral("批量切换币种钱包格式错误，请检查钱包地址。");
inline const QString DualWalletWrong =
    QStringLiteral("批量切换币种双挖钱包格式错误，请检查双挖钱包或矿池账号。");
inline const QString Unsendable = QStringLiteral("批量切换币种的输入中含有无法发送的字符（! } 或换行）。");

// The batch: NVIDIA rigs cannot mine XMR; per-rig run-log texts; the summary.
inline const QString RefusedTitle = QStringLiteral("选择币种错误");
inline const QString NvidiaRefusesXmr = QStringLiteral("币种选择错误，当前矿机为N卡矿机，暂不支持XMR");
// The run log names each refused rig: its miner name, then this.
inline const QString RigRefused = QStringLiteral("，") + NvidiaRefusesXmr;
inline const QString RigSwitched = QStringLiteral("，切换币种成功");
inline const QString RigFailed = QStringLiteral("，切换币种失败");
inline const QString SummaryFailed = QStringLiteral("切换币种失败");

} // namespace CoinSwitchTexts
