#pragma once

#include <QString>

// The main window's menu words and its own messages, each written once here.
namespace MenuTexts {

// Menu bar titles.
inline const QString MenuMonitor = QStringLiteral("开启监控");
inline const QString MenuRigs = QStringLiteral("矿机操作");
inline const QString MenuTable = QStringLiteral("批量表格");
inline const QString MenuAlarms = QStringLiteral("告警设置");
inline const QString MenuUpdate = QStringLiteral("批量更新");
inline const QString MenuTools = QStringLiteral("工具");
inline const QString MenuHelp = QStringLiteral("帮助");

// The tray popup (its objectName too); the table popup is named in tabletexts.h.
inline const QString TrayMenu = QStringLiteral("托盘菜单");

// Items.
inline const QString SetPassword = QStringLiteral("设置密码");
inline const QString StartMonitor = QStringLiteral("开始监控");
inline const QString StopMonitor = QStringLiteral("关闭监控");
inline const QString ExitMonitor = QStringLiteral("退出监控");
inline const QString RigSettings = QStringLiteral("矿机设置");
inline const QString RigTray = QStringLiteral("矿机托盘");
inline const QString StartMining = QStringLiteral("开始挖矿");
inline const QString StopMining = QStringLiteral("停止挖矿");
inline const QString RestartMining = QStringLiteral("重启挖矿");
inline const QString SelectAll = QStringLiteral("全部选择");
inline const QString SelectNone = QStringLiteral("全部取消");
inline const QString InvertSelection = QStringLiteral("反向选择");
inline const QString SearchRigs = QStringLiteral("搜索矿机");
inline const QString FindNext = QStringLiteral("下一个");
inline const QString AlarmParameters = QStringLiteral("告警参数");
inline const QString WeChatAlarm = QStringLiteral("微信告警");
inline const QString EmailAlarm = QStringLiteral("邮箱告警");
inline const QString UpdateProgram = QStringLiteral("更新程序");
inline const QString ProfitCalculator = QStringLiteral("收益计算");
inline const QString PriceYield = QStringLiteral("价格收益");
inline const QString ProfitComparison = QStringLiteral("收益对比");
inline const QString HistoryCurves = QStringLiteral("历史曲线");
inline const QString HelpContents = QStringLiteral("使用说明");
inline const QString AboutUs = QStringLiteral("关于我们");
inline const QString VisitWebsite = QStringLiteral("访问官网");
inline const QString SetUpRig = QStringLiteral("设置矿机");
inline const QString DeleteTicked = QStringLiteral("删除选中");

// objectName prefixes of the actions: menu bar, rig table popup, tray popup.
inline const QString MenuBarPrefix = QStringLiteral("菜单_");
inline const QString TablePrefix = QStringLiteral("右键_");
inline const QString TrayPrefix = QStringLiteral("托盘_");

// The main window's own messages.
inline const QString AutostartFailed =
    QStringLiteral("开机启动设置未能保存，请检查程序目录和系统启动文件夹是否可以写入。");
inline const QString WebsiteFailed = QStringLiteral("无法打开网址：");

} // namespace MenuTexts
