#pragma once

#include <QString>

// The words of the rig commands: refusals, per-rig outcomes and batch
// summaries, each written once here. A per-rig text is prefix + miner name +
// suffix; the constants below are the pieces.
namespace CommandTexts {

// Nothing to act on: no rig ticked (or every ticked rig has been deleted).
inline const QString NothingTicked = QStringLiteral("请先勾选矿机");
// Title of the messages of a batch; the menus call the operation this.
inline const QString TitleStartMining = QStringLiteral("开始挖矿");
inline const QString TitleStopMining = QStringLiteral("停止挖矿");
inline const QString TitleRestartMiner = QStringLiteral("重启挖矿");
inline const QString TitleRestartRig = QStringLiteral("重启矿机");
inline const QString TitleGetConfig = QStringLiteral("重新获取矿机配置");
inline const QString TitleSendConfig = QStringLiteral("确认并更改设置");
inline const QString TitleToTray = QStringLiteral("矿机托盘");
// Between the names of refused rigs.
inline const QString NameSeparator = QStringLiteral("、");

// Start mining, <SD:4>.
inline const QString StartRefused = QStringLiteral("可能矿机已经在挖矿了，下列矿机请不要重复开始挖矿：");
inline const QString StartOk = QStringLiteral("，开始挖矿成功");
inline const QString StartFailed = QStringLiteral("，开始挖矿失败");
inline const QString StartSummaryOk = QStringLiteral("启动命令发送成功");
inline const QString StartSummaryFailed = QStringLiteral("启动命令发送失败");

// Stop mining, <SD:5>. The refusal names rigs that have stopped already (its
// wording is the one operators know from earlier versions).
inline const QString StopRefused = QStringLiteral("可能矿机已经在挖矿了，下列矿机请不要重复停止：");
inline const QString StopOk = QStringLiteral("，停止挖矿成功");
inline const QString StopFailed = QStringLiteral("，停止挖矿失败");
inline const QString StopSummaryOk = QStringLiteral("停止命令发送成功");
inline const QString StopSummaryFailed = QStringLiteral("停止命令发送失败");

// Restart the miner program, <SD:1>.
inline const QString RestartMinerRefused =
    QStringLiteral("可能矿机已经在停止或等到启动，下列矿机无法重启程序：");
inline const QString RestartMinerPrefix = QStringLiteral("重启矿工：");
inline const QString RestartMinerOk = QStringLiteral("，成功");
inline const QString RestartMinerFailed = QStringLiteral("，失败");
inline const QString RestartMinerSummaryOk = QStringLiteral("重启矿工成功");
inline const QString RestartMinerSummaryFailed = QStringLiteral("重启矿工失败");

// Restart the rig computer, <SD:2>: only for rigs that start their agent at
// boot and mine 10 s after it starts, or they would stay idle afterwards.
inline const QString RestartRigRefused = QStringLiteral("未设置开机启动，启动10s后运行，重启失败");
// Behind the miner name, one run-log entry per refused rig.
inline const QString RestartRigRefusedRig = QStringLiteral(":未设置开机启动，启动10s后运行，重启失败");
inline const QString RestartRigOk = QStringLiteral("，所在的矿机成功");
inline const QString RestartRigFailed = QStringLiteral("，所在的矿机失败");
inline const QString RestartRigSummaryOk = QStringLiteral("重启矿机成功");
inline const QString RestartRigSummaryFailed = QStringLiteral("重启矿机失败");

// Get the configuration record, <SD:3>.
inline const QString GetConfigOk = QStringLiteral("，获取配置成功");
inline const QString GetConfigFailed = QStringLiteral("，获取配置失败");
inline const QString GetConfigSummaryOk = QStringLiteral("重新获取配置命令发送成功");
inline const QString GetConfigSummaryFailed = QStringLiteral("重新获取配置命令发送失败");

// Send a configuration record, <SD:6>{...}.
inline const QString SendConfigPrefix = QStringLiteral("向矿工：");
inline const QString SendConfigOk = QStringLiteral("，发送配置成功");
inline const QString SendConfigFailed = QStringLiteral("，发送配置失败");
inline const QString SendConfigSummaryOk = QStringLiteral("设置发送成功");
inline const QString SendConfigSummaryFailed = QStringLiteral("设置发送失败");

// Minimise the agent to the tray, <SD:8>.
inline const QString ToTrayOk = QStringLiteral("，程序最小化托盘成功");
inline const QString ToTrayFailed = QStringLiteral("，程序最小化托盘失败");
inline const QString ToTraySummaryOk = QStringLiteral("至托盘命令发送成功");
inline const QString ToTraySummaryFailed = QStringLiteral("至托盘命令发送失败");

} // namespace CommandTexts
