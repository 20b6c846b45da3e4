#pragma once

#include <QString>

// The console's own words: window texts, settings names and file names, each
// written once here.
namespace ConsoleTexts {

inline const QString AlreadyRunning = QStringLiteral("岚迈矿工监视器已运行，请不要重复运行！");
inline const QString ConfirmExit = QStringLiteral("是否关闭监控器");
// Run-log entry when the system asks the program to end ("%1": SIGTERM or SIGINT).
inline const QString StopSignal = QStringLiteral("收到系统的停止请求（%1），监控服务停止，监控器退出。");
inline const QString WindowCaption = QStringLiteral("岚迈―矿工矿机监视器v4.6.1.0");
inline const QString SettingsTitle = QStringLiteral("设置未保存");
// Title of the message at start when config.ini cannot be read.
inline const QString SettingsUnreadableTitle = QStringLiteral("设置无法读取");
inline const QString StartWithSystem = QStringLiteral("随系统开机启动");
inline const QString DisklessCompat = QStringLiteral("增强无盘兼容性");
inline const QString DisklessNote = QStringLiteral(
    "(无盘系统出现矿机显示不全或者显示不稳定的情况下选择此项，选择此项后仅仅支持局域网使用。)");
inline const QString ServerAddress = QStringLiteral("服务器地址");
// Shown on two lines on the button.
inline const QString StartButton = QStringLiteral("开始监控\nCtrl+F1");

// Run-log columns.
inline const QString ColumnTime = QStringLiteral("时间");
inline const QString ColumnText = QStringLiteral("内容");

// Name of the start-with-the-system entry (without ".desktop").
inline const QString AutostartName = QStringLiteral("岚迈-矿工监视器");

// Command line: what --help says about each option, and what is wrong with a
// value ("%1" is the value as given).
inline const QString OptionDataDir =
    QStringLiteral("数据文件夹（config."
                   "ini、日志等所在位置），默认为程序所在文件夹；程序所在文件夹不可写入或安装在系统中时为 "
                   "~/.local/share/rigmonitor");
inline const QString OptionLinkPort = QStringLiteral("矿机连接端口，默认 4489");
inline const QString OptionUpdatePort = QStringLiteral("更新文件端口，默认 4490");
inline const QString OptionStart = QStringLiteral("启动后立即开始监控");
inline const QString OptionHeadless = QStringLiteral("不显示窗口运行（服务器使用）");
inline const QString OptionStats =
    QStringLiteral("不显示窗口运行时，每秒向标准错误输出打印链路计数（性能测试用）");
inline const QString OptionDemo = QStringLiteral("显示 N 台演示矿机（0-10000）");
inline const QString ErrorLinkPort = QStringLiteral("矿机连接端口无效：“%1”，应为 0 到 65535 之间的整数。");
inline const QString ErrorUpdatePort = QStringLiteral("更新文件端口无效：“%1”，应为 0 到 65535 之间的整数。");
inline const QString ErrorSamePorts = QStringLiteral("矿机连接端口和更新文件端口不能相同：%1。");
inline const QString ErrorDemo = QStringLiteral("演示矿机数量无效：“%1”，应为 0 到 10000 之间的整数。");
inline const QString ErrorDataDir = QStringLiteral("数据文件夹无效：“%1”，请指定一个文件夹。");
inline const QString ErrorDataDirCreate = QStringLiteral("无法创建数据文件夹：“%1”。");
inline const QString NoDisplay = QStringLiteral(
    "找不到显示器，无法打开窗口。请在有桌面的电脑上运行，或者用 --headless 在后台运行（服务器使用）。");
inline const QString OptionMetricsPort =
    QStringLiteral("在端口 N 上提供 Prometheus 指标（/metrics），默认关闭；0 表示任选空闲端口");
inline const QString OptionMetricsAddress =
    QStringLiteral("指标服务监听的 IP 地址，默认 127.0.0.1（仅本机可访问）");
inline const QString ErrorMetricsPort =
    QStringLiteral("指标服务端口无效：“%1”，应为 0 到 65535 之间的整数。");
inline const QString ErrorMetricsAddress =
    QStringLiteral("指标服务地址无效：“%1”，应为 IP 地址，例如 127.0.0.1、0.0.0.0 或 ::1。");
inline const QString ErrorMetricsAddressAlone =
    QStringLiteral("--metrics-address 需要与 --metrics-port 一起使用（指标服务默认关闭）。");
inline const QString ErrorMetricsPortClash =
    QStringLiteral("指标服务端口不能与矿机连接端口或更新文件端口相同：%1。");
// Without a window nobody can press 开始监控: said once when --start is missing.
inline const QString HeadlessNotStarted =
    QStringLiteral("监控服务没有启动：不开窗口运行时，请加 --start 参数启动监控服务。");
// --history-export and its options.
inline const QString OptionHistoryExport =
    QStringLiteral("打印一台矿机（名称或标识）或整个矿场（farm）的历史记录后退出，不启动监控");
inline const QString OptionHistorySince = QStringLiteral("历史记录的时间范围，如 30m、6h、24h、7d，默认 24h");
inline const QString OptionHistoryFormat = QStringLiteral("历史记录的格式：csv 或 json，默认 csv");
inline const QString ErrorHistorySince =
    QStringLiteral("时间范围无效：“%1”，应为整数加单位 m（分钟）、h（小时）或 d（天），如 24h，最长 3650d。");
inline const QString ErrorHistoryFormat = QStringLiteral("历史记录格式无效：“%1”，应为 csv 或 json。");
inline const QString ErrorHistoryAlone = QStringLiteral("选项“%1”只能与 --history-export 一起使用。");
inline const QString ErrorHistoryTarget = QStringLiteral("--history-export 需要矿机名称、矿机标识或 farm。");
inline const QString ErrorExtraArgument = QStringLiteral("无法识别的参数：“%1”。");
inline const QString ErrorUnknownOption = QStringLiteral("无法识别的选项：“%1”。用 --help 查看可用的选项。");
inline const QString ErrorMissingValue = QStringLiteral("选项“%1”后面缺少值。");
inline const QString ErrorUnexpectedValue = QStringLiteral("选项“%1”不带值。");

} // namespace ConsoleTexts
