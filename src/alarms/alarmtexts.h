#pragma once

#include <QString>

// The alarms' own words, each written once here.
namespace AlarmTexts {

// Run-log entry, once, when this computer cannot play the alarm sound; the
// reason follows. Alarms still show and are logged.
inline const QString SoundUnavailable = QStringLiteral("告警声音无法播放，本次运行不再播放声音：");
// Reasons.
inline const QString SoundCheckCrashed = QStringLiteral("系统的音频组件出错");
inline const QString SoundCheckTimedOut = QStringLiteral("音频组件无响应");
inline const QString SoundCheckMissing = QStringLiteral("找不到声音检查程序");
inline const QString SoundFileMissing = QStringLiteral("找不到声音文件 ");
// Run-log entry, once per file, for a sound file the media backend cannot
// play (a folder, not a sound); the file and the backend's words follow.
// Another file is still tried.
inline const QString SoundFileUnplayable = QStringLiteral("告警声音文件无法播放：");
// In brackets behind the file: a FIFO, a folder or a device is refused
// before the check, whose reading it would block.
inline const QString SoundNotRegularFile = QStringLiteral("不是普通文件");
// Run-log entry, once per file, when the check got no answer in time (a file
// on a network drive that does not answer); the file follows. The next
// alarm tries again.
inline const QString SoundCheckNotNow =
    QStringLiteral("告警声音文件暂时无法读取，本次告警不播放声音，下次告警再试：");
// Run log: the carried alarm sound could not be written beside the program.
inline const QString SoundNotWritten = QStringLiteral("无法写出默认告警声音文件：");

// Popup titles.
inline const QString OnlineTitle = QStringLiteral("上线提示");
inline const QString OfflineTitle = QStringLiteral("断线提示");
inline const QString TemperatureTitle = QStringLiteral("温度告警");
inline const QString HashrateTitle = QStringLiteral("算力告警");

// Popup texts; the rig's name (miner, or IP) goes in front unless a label does.
inline const QString LineBreak = QStringLiteral("\r\n");
inline const QString CameOnline = QStringLiteral("上线");
inline const QString MinerLabel = QStringLiteral("矿工：");
inline const QString Disconnected = QStringLiteral("与监控器断开连接");
// One-line forms of the silent and long-offline texts (behind the name or alone).
inline const QString SilentLine = QStringLiteral(",已经超过三分钟没有动静了，可能已经断线。");
inline const QString LongOfflineLine = QStringLiteral("离线时间已经超过3分钟");
inline const QString LongOfflineEnd = QStringLiteral("。");
inline const QString TemperatureLine = QStringLiteral("超过预设温度");
// "rig:GPU0，当前温度：90，高于预设温度：85"
inline const QString GpuLabel = QStringLiteral(":GPU");
inline const QString CurrentTemperature = QStringLiteral("，当前温度：");
inline const QString AboveTemperature = QStringLiteral("，高于预设温度：");
// "rig:GPU0，当前算力：120.5H/s，低于预设算力200": the unit goes between.
inline const QString CurrentHashrate = QStringLiteral("，当前算力：");
inline const QString BelowHashrate = QStringLiteral("，低于预设算力");

// Push texts: first line, content, remark. "\\n" is a backslash and an n,
// which the push service turns into a line break.
inline const QString LongOfflineFirst = QStringLiteral("矿机离线告警");
inline const QString FullComma = QStringLiteral("，");
inline const QString LongOfflineRemark = QStringLiteral("矿机离线，请尽快处理");
inline const QString SilentFirst = QStringLiteral("矿机宕机告警");
inline const QString SilentNameSeparator = QStringLiteral("、");
inline const QString SilentContent = QStringLiteral("，已经超过三分钟没有数据更新");
inline const QString SilentRemark = QStringLiteral("矿机宕机，请尽快处理");
inline const QString PushGpuLabel = QStringLiteral("，GPU");
inline const QString TemperatureFirst = QStringLiteral("矿机温度告警");
inline const QString PushTemperatureNow = QStringLiteral("：目前温度为");
inline const QString PushAboveTemperature = QStringLiteral("\\n高于预设温度:");
inline const QString TemperatureRemark = QStringLiteral("矿机温度过高，请注意处理");
inline const QString HashrateFirst = QStringLiteral("矿机算力告警");
inline const QString PushHashrateNow = QStringLiteral("：目前算力为");
inline const QString PushBelowHashrate = QStringLiteral("\\n低于预设算力:");
inline const QString HashrateRemark = QStringLiteral("矿机算力异常，请尽快处理");
inline const QString MonitorFaultFirst = QStringLiteral("监控故障告警");
inline const QString MonitorFaultContent = QStringLiteral("监控端在线矿机数为0，可能监控端网络出现故障。");
inline const QString MonitorFaultRemark = QStringLiteral("请检测监控端");
// A push that gathers more notices than it names: behind the parts named, the number of all.
inline const QString GatheredMore = QStringLiteral("等%1项");

// Run log: a notice is logged as title (or push first line) + this + its text on one line.
inline const QString LogSeparator = QStringLiteral("：");
// Run log, when a GPU is back within its limit: "rig:GPU0，温度已恢复正常：80".
inline const QString TemperatureRecovered = QStringLiteral("，温度已恢复正常：");
inline const QString HashrateRecovered = QStringLiteral("，算力已恢复正常：");
// The history's line for an episode ended because its threshold was switched off.
inline const QString EpisodeSwitchedOff = QStringLiteral("，告警已关闭");
// Run log, once per hand-edited value the alarms cannot use ("%1": key, "%2": value).
inline const QString BadSetting = QStringLiteral("告警设置“%1”的值“%2”无效，该项告警已关闭。");

// The alarm settings window.
inline const QString SettingsTitle = QStringLiteral("岚迈-矿工监控系统告警设置");
inline const QString TaskbarOnly = QStringLiteral("任务栏告警，勾选够只有最小化任务栏时才会告警");
inline const QString AlarmItems = QStringLiteral("告警项目");
inline const QString Online = QStringLiteral("上线告警，勾选后有机器上线，发出告警通知");
inline const QString Offline = QStringLiteral("断线告警，勾选后有机器断线，发出告警通知");
inline const QString TemperatureHelp = QStringLiteral(
    "温度告警设置，超过设置温度发出告警，设置为0将不进行温度告警，请不要设置的过低，会导致大量误报。");
inline const QString RateHelp = QStringLiteral("设置单片显卡最低算力告警值，低于设定值后将会触发告警，留空为"
                                               "不告警，请不要将阈值设置过高，会导致大量误报。");
inline const QString ZecXmrRate = QStringLiteral("ZEC/XMR最低算力阈值，单位H");
inline const QString EthRate = QStringLiteral("ETH/ETH最低算力阈值，单位M");
inline const QString SoundOn = QStringLiteral("声音告警");
inline const QString ChooseSound = QStringLiteral("自定义报警声音");
inline const QString TestSound = QStringLiteral("测试");
inline const QString SoundFilter = QStringLiteral("音频文件(*.mp3)");
inline const QString PopupOn = QStringLiteral("弹窗告警");
inline const QString StayTime = QStringLiteral("弹窗停留时间");
inline const QString StayTimeHelp =
    QStringLiteral("（单位：秒，设置为0将一直保留弹窗，直到手动关闭或者下一条预警将其覆盖）");
inline const QString Save = QStringLiteral("保存");
inline const QString SaveAndExit = QStringLiteral("保存并退出");
inline const QString Exit = QStringLiteral("退出");
// Thresholds refused the moment they are typed.
inline const QString ZecXmrTooLargeTitle = QStringLiteral("ZEC/XMR阈值设置过大");
inline const QString ZecXmrTooLarge =
    QStringLiteral("ZEC/XMR阈值设置过大，请输入小于100整数，本次设置无效。");
inline const QString EthTooLargeTitle = QStringLiteral("ETH/ETC阈值设置过大");
inline const QString EthTooLarge = QStringLiteral("ETH/ETC阈值设置过大，请输入小于10整数，本次设置无效。");

// The alarm popup.
inline const QString AlwaysOnTop = QStringLiteral("总在前显示");

} // namespace AlarmTexts
