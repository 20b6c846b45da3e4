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
