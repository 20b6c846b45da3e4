/*
 * Keeps the settings window's wording in inline constants, which the files that include it share.
 * Some are whole texts; others are fragments that are joined around counts and names, so their
 * punctuation and leading words are part of how they fit together. The check texts are put
 * together by ConfigCheck, and ConfigSend and ConfigLoader take their messages from here too.
 */
#pragma once

#include <QString>
#include <QStringList>

// The words of the settings window: its title, grid columns, status bar
// texts, the checks' results and messages, and the menus; each written once.
namespace ConfigTexts {

inline const QString WindowTitle = QStringLiteral("矿机设置（双击全屏）");

// A title's place in the list is its column number, from 0 for 矿工名 to 17 for 状态. Inserting one
// shifts all those behind it.
inline const QStringList Columns = {
    QStringLiteral("矿工名"),
    QStringLiteral("钱包"),
    QStringLiteral("币种"),
    QStringLiteral("ZEC/BTG矿池"),
    QStringLiteral("ETH/ETC/ETP矿池"),
    QStringLiteral("XMR矿池"),
    QStringLiteral("温度转速"),
    QStringLiteral("N卡ZEC最高限温"),
    QStringLiteral("ZEC挖矿强度"),
    QStringLiteral("最低重启算力"),
    QStringLiteral("启动运行"),
    QStringLiteral("双挖"),
    QStringLiteral("双挖钱包"),
    QStringLiteral("双挖币种及矿池"),
    QStringLiteral("双挖权重"),
    QStringLiteral("高级命令"),
    QStringLiteral("显卡"),
    QStringLiteral("状态"),
};

// 启动运行: startup and Autoopen in one cell.
inline const QString StartBoth = QStringLiteral("开机启动，启动10s后运行");
// The four texts stand for the four combinations of the two switches: both on, this one alone, the
// next one alone, and neither.
inline const QString StartAtBoot = QStringLiteral("开机启动");
inline const QString StartMiningLater = QStringLiteral("启动10s后运行");
inline const QString StartNeither = QStringLiteral("不设置");
// 双挖
inline const QString DualOn = QStringLiteral("开启");
inline const QString DualOff = QStringLiteral("关闭");

// Loading.
inline const QString Loading = QStringLiteral("正在加载已选矿机配置，请稍后……………………");
inline const QString RigLoaded = QStringLiteral("Success");
inline const QString RigFailed = QStringLiteral("fail");
// Opens with a comma because it continues a text in front of it. ConfigLoader::share rounds down,
// so 3 of 8 rigs give 37.
inline const QString Share = QStringLiteral(",完成比例：");
// A number belongs between this and DoneSuffix, which opens with the counting word for machines.
inline const QString DonePrefix = QStringLiteral("已经完成已选矿机加载：");
inline const QString DoneSuffix = QStringLiteral("台！");
// The four pieces enclose the three numbers of ConfigLoader::finished in their order. For 5, 3 and
// 2 they read 已选矿机配置全部加载完成，共计加载：5台矿机，其中成功获取：3台，获取失败：2台！
inline const QString AllLoaded = QStringLiteral("已选矿机配置全部加载完成，共计加载：");
inline const QString AllLoadedAnswered = QStringLiteral("台矿机，其中成功获取：");
inline const QString AllLoadedFailed = QStringLiteral("台，获取失败：");
inline const QString AllLoadedEnd = QStringLiteral("台！");
// Run log: an answer the window no longer waited for.
inline const QString LateAnswer = QStringLiteral("矿机配置在等待时间之后才到达，未载入设置窗口：");
// Concerns rigs to ask; NothingLoaded below is for sending, when no row has received its
// configuration.
inline const QString NoRigs = QStringLiteral("没有可以加载配置的矿机");

// The checks' results in 状态.
inline const QString WalletOk = QStringLiteral("钱包效验成功");
inline const QString ZecWalletWrong = QStringLiteral("ZEC钱包错误");
inline const QString BtgWalletWrong = QStringLiteral("BTG钱包错误");
// One text for three coins, so it names them all; the rig's own coin column tells which one is
// meant.
inline const QString EthWalletWrong = QStringLiteral("ETH、ETC或者ETP钱包错误");
inline const QString XmrWalletWrong = QStringLiteral("XMR钱包错误");
// The fallback for a main coin without a text of its own.
inline const QString WalletWrong = QStringLiteral("钱包设置错误");
inline const QString ScWalletWrong = QStringLiteral("SC钱包错误");
inline const QString DcrWalletWrong = QStringLiteral("DCR钱包错误");
// Used for a dual wallet on an account pool, and also for second coins other than SC and DCR,
// whatever their pool.
inline const QString AccountWrong = QStringLiteral("cc矿池账号错误");
inline const QString OwnPoolOk = QStringLiteral("自定义矿池效验成功");
inline const QString OwnPoolWrong = QStringLiteral("自定义矿池设置错误");
inline const QString WeightWrong = QStringLiteral("双挖权重错误");
inline const QString Unsendable = QStringLiteral("含有无法发送的字符");
// Joins the words of one row: a good wallet with a bad weight reads 钱包效验成功，双挖权重错误.
inline const QString StatusSeparator = QStringLiteral("，");

// Before sending.
inline const QString WrongTitle = QStringLiteral("设置信息有误");
// Each of these four prefixes starts a line that BatchResult::message completes with a count and
// WrongEnd. Two wrong wallets give 设置的钱包中有：2个输入有误，查看状态信息，确认错误.
inline const QString WrongWallets = QStringLiteral("设置的钱包中有：");
inline const QString WrongPools = QStringLiteral("设置的自定义矿池中有：");
inline const QString WrongWeights = QStringLiteral("设置的双挖权重中有：");
inline const QString WrongCharacters = QStringLiteral("设置中含有无法发送的字符（! % } 或换行）的有：");
// Starts with a counting word, so the number must come directly before it. It sends the operator
// to the status column, which names the error of each row.
inline const QString WrongEnd = QStringLiteral("个输入有误，查看状态信息，确认错误");
inline const QString ConfirmTitle = QStringLiteral("修改确认");
// Warns that the change restarts the mining program; ConfigSend::run asks it after all checks have
// passed.
inline const QString ConfirmQuestion = QStringLiteral("修改矿机设置会自动重启挖矿程序，确认修改");
inline const QString NothingLoaded = QStringLiteral("没有已加载配置的矿机可以发送");

// Menus of the window; the context menu 右键菜单 repeats the items.
inline const QString MenuStart = QStringLiteral("开始");
inline const QString MenuChange = QStringLiteral("更改设置");
inline const QString MenuTray = QStringLiteral("矿机至托盘");
inline const QString MenuRestart = QStringLiteral("重启");
inline const QString MenuReload = QStringLiteral("刷新配置");
inline const QString StartMining = QStringLiteral("开始挖矿");
inline const QString StopMining = QStringLiteral("停止挖矿");
inline const QString FillWallet = QStringLiteral("一键填写钱包");
inline const QString FillSenior = QStringLiteral("一键填写高级命令");
inline const QString FillPool = QStringLiteral("一键填写矿池");
// A change here shows in three places: the menu item, the coin switch window's title and its
// button.
inline const QString SwitchCoin = QStringLiteral("一键切换币种");
inline const QString SendSettings = QStringLiteral("确认并更改设置");
inline const QString Minimise = QStringLiteral("矿机最小化");
inline const QString RestartMiner = QStringLiteral("重启挖矿程序");
// Restarts the whole machine, where RestartMiner concerns the mining program alone.
inline const QString RestartRig = QStringLiteral("重启矿机");
inline const QString Reload = QStringLiteral("重新获取矿机配置");
inline const QString ContextMenu = QStringLiteral("右键菜单");
// The button that closes a fill window or the coin switch without doing anything.
inline const QString Cancel = QStringLiteral("取消");

} // namespace ConfigTexts
