#pragma once

#include <QString>

#include <utility>

// How a setting's text is read.
enum class SettingType {
    Text,   // as stored
    Switch, // "真" on, anything else off
    Number, // a whole number from min to max; anything else reads as the default
};

// One setting: its section and key in config.ini (and install.ini, which
// supplies the installation's values), its type and what it reads as while
// neither file holds it. Names compare as Windows INI names do.
struct SettingKey {
    SettingKey(QString sectionName, QString keyName, SettingType keyType = SettingType::Text,
               QString defaultValue = {}, int minimum = 0, int maximum = 0)
        : section(std::move(sectionName)), key(std::move(keyName)), type(keyType),
          fallback(std::move(defaultValue)), min(minimum), max(maximum)
    {}

    QString section;
    QString key;
    SettingType type = SettingType::Text;
    QString fallback; // the default: what an absent key reads as
    int min = 0;      // Number: the range a stored value must lie in
    int max = 0;

    int defaultNumber() const { return fallback.toInt(); }

    bool matches(const QString& otherSection, const QString& otherKey) const
    {
        return section.compare(otherSection, Qt::CaseInsensitive) == 0 &&
               key.compare(otherKey, Qt::CaseInsensitive) == 0;
    }
};

// Every setting the program reads or writes, in one table. A subsystem adds
// its keys here, never in its own texts.
namespace SettingKeys {

inline const QString On = QStringLiteral("真");
inline const QString Off = QStringLiteral("假");

inline SettingKey switchKey(const QString& section, const QString& key, bool on)
{
    return {section, key, SettingType::Switch, on ? On : Off};
}

inline SettingKey numberKey(const QString& section, const QString& key, int fallback, int min, int max)
{
    return {section, key, SettingType::Number, QString::number(fallback), min, max};
}

inline const QString SectionMonitor = QStringLiteral("监控器");
inline const QString SectionTray = QStringLiteral("Tray");
inline const QString SectionBatchFill = QStringLiteral("批量设置");
inline const QString SectionAlarms = QStringLiteral("告警设置");
inline const QString SectionWeChat = QStringLiteral("WeChat");
inline const QString SectionPush = QStringLiteral("推送服务");
inline const QString SectionProfit = QStringLiteral("收益工具");
inline const QString SectionHelp = QStringLiteral("帮助");
inline const QString SectionHistory = QStringLiteral("历史记录");

// 监控器: start with the system ("真"/"假").
inline const SettingKey StartWithSystem = switchKey(SectionMonitor, QStringLiteral("开机启动"), false);
// 监控器: the diskless option ("真"/"假"): rigs are told apart by hardware address.
inline const SettingKey Diskless = switchKey(SectionMonitor, QStringLiteral("无盘兼容"), false);
// 监控器: the maker's web site that 访问官网 opens (the installation supplies it).
inline const SettingKey Website{SectionMonitor, QStringLiteral("官网地址")};
// 监控器: the community chat-group number of the slogan (the installation supplies it).
inline const SettingKey ChatGroup{SectionMonitor, QStringLiteral("QQ群")};
// 监控器: the about window's contact lines, rights holder and warning (the installation supplies them).
inline const SettingKey Weibo{SectionMonitor, QStringLiteral("官方微博")};
inline const SettingKey Email{SectionMonitor, QStringLiteral("联系邮箱")};
inline const SettingKey RightsHolder{SectionMonitor, QStringLiteral("版权")};
inline const SettingKey AboutWarning{SectionMonitor, QStringLiteral("关于警告")};
// 监控器: where the release notices read the newest versions (docs/release-notices.md).
inline const SettingKey VersionSource{SectionMonitor, QStringLiteral("版本地址")};
// 监控器: what one peer on the LAN may take of the rig link, whole numbers (defaults and
// limits: docs/protocol.md, "What the monitor keeps for its peers"). New rigs one source
// address may add per hour; connections that have sent no status line yet, in all and
// per source address.
inline const SettingKey NewRigsPerAddressPerHour =
    numberKey(SectionMonitor, QStringLiteral("每地址每小时新矿机上限"), 1000, 1, 1000000);
inline const SettingKey UnidentifiedConnections =
    numberKey(SectionMonitor, QStringLiteral("未发数据连接上限"), 5000, 1, 1000000);
inline const SettingKey UnidentifiedPerAddress =
    numberKey(SectionMonitor, QStringLiteral("每地址未发数据连接上限"), 1000, 1, 1000000);
// 监控器: a PEM file of certificate authorities that every web request trusts
// beside the system's own (a company CA, a mirror of the price services);
// relative to the program folder. Empty: the system's only. docs/web-helpers.md.
inline const SettingKey CaFile{SectionMonitor, QStringLiteral("CA证书文件")};

// 帮助: the help window's size, "width,height", as the operator left it.
inline const SettingKey HelpWindowSize{SectionHelp, QStringLiteral("窗口大小"), SettingType::Text,
                                       QStringLiteral("920,660")};

// Tray: the restore password's one-way form.
inline const SettingKey RestorePassword{SectionTray, QStringLiteral("Password")};
// Tray: the restore password while none is set (the installation supplies it).
inline const SettingKey DefaultRestorePassword{SectionTray, QStringLiteral("DefaultPassword")};

// 批量设置: the last entries of the fill windows' lines, shown when a window opens again.
inline const SettingKey ZecSeniorFill{SectionBatchFill, QStringLiteral("ZEC高级")};
inline const SettingKey EthSingleSeniorFill{SectionBatchFill, QStringLiteral("ETH单高级")};
inline const SettingKey EthDualSeniorFill{SectionBatchFill, QStringLiteral("ETH双高级")};
inline const SettingKey XmrSeniorFill{SectionBatchFill, QStringLiteral("XMR高级")};
inline const SettingKey ZecWalletFill{SectionBatchFill, QStringLiteral("ZEC钱包")};
inline const SettingKey EthWalletFill{SectionBatchFill, QStringLiteral("ETH钱包")};
inline const SettingKey EtcWalletFill{SectionBatchFill, QStringLiteral("ETC钱包")};
inline const SettingKey EtpWalletFill{SectionBatchFill, QStringLiteral("ETP钱包")};
inline const SettingKey XmrWalletFill{SectionBatchFill, QStringLiteral("XMR钱包")};
inline const SettingKey ScWalletFill{SectionBatchFill, QStringLiteral("SC钱包")};
inline const SettingKey DcrWalletFill{SectionBatchFill, QStringLiteral("DCR钱包")};
inline const SettingKey CcAccountFill{SectionBatchFill, QStringLiteral("CC钱包")};

// 告警设置: switches ("真"/"假"), thresholds (whole numbers, empty or 0 = off) and the popup's
// and sound's options. Defaults and limits: docs/alarms.md.
inline const SettingKey AlarmTaskbarOnly = switchKey(SectionAlarms, QStringLiteral("任务栏告警"), false);
inline const SettingKey AlarmOnline = switchKey(SectionAlarms, QStringLiteral("上线告警"), false);
inline const SettingKey AlarmOffline = switchKey(SectionAlarms, QStringLiteral("断线告警"), true);
inline const SettingKey AlarmTemperature{SectionAlarms, QStringLiteral("告警温度"), SettingType::Text,
                                         QStringLiteral("85")};
inline const SettingKey AlarmHashrateH{SectionAlarms, QStringLiteral("Z和X算力")};
inline const SettingKey AlarmHashrateMh{SectionAlarms, QStringLiteral("E算力")};
inline const SettingKey AlarmSoundOn = switchKey(SectionAlarms, QStringLiteral("声音告警"), true);
inline const SettingKey AlarmSoundFile{SectionAlarms, QStringLiteral("音频地址")};
inline const SettingKey AlarmPopupOn = switchKey(SectionAlarms, QStringLiteral("弹窗告警"), true);
inline const SettingKey AlarmPopupSeconds{SectionAlarms, QStringLiteral("停留时间"), SettingType::Text,
                                          QStringLiteral("10")};
inline const SettingKey AlarmPopupOnTop = switchKey(SectionAlarms, QStringLiteral("弹窗总在前"), true);

// WeChat: the phone binding of the push alarms ("Reg" is "真" once it is complete).
inline const SettingKey WeChatRegistered = switchKey(SectionWeChat, QStringLiteral("Reg"), false);
inline const SettingKey WeChatPhone{SectionWeChat, QStringLiteral("phone")};

// 推送服务: the push service (the installation supplies it; docs/push-service.md).
// No 查询地址: push is not configured.
inline const SettingKey PushLookupAddress{SectionPush, QStringLiteral("查询地址")};
inline const SettingKey PushRegisterAddress{SectionPush, QStringLiteral("注册地址")};
inline const SettingKey PushTokenAddress{SectionPush, QStringLiteral("令牌地址")};
inline const SettingKey PushTemplateAddress{SectionPush, QStringLiteral("模板消息地址")};
inline const SettingKey PushCustomerAddress{SectionPush, QStringLiteral("客服消息地址")};
inline const SettingKey PushCountAddress{SectionPush, QStringLiteral("计数地址")};
inline const SettingKey PushSummaryAddress{SectionPush, QStringLiteral("汇总地址")};
inline const SettingKey PushRigAddress{SectionPush, QStringLiteral("矿机上传地址")};
inline const SettingKey PushFollowAddress{SectionPush, QStringLiteral("服务号地址")};
inline const SettingKey PushAccessKey{SectionPush, QStringLiteral("访问密钥")};
inline const SettingKey PushTemplateId{SectionPush, QStringLiteral("模板标识")};
inline const SettingKey PushCustomerAccount{SectionPush, QStringLiteral("客服账号")};
inline const SettingKey PushDailyCap = numberKey(SectionPush, QStringLiteral("每日上限"), 100, 1, 10000);
inline const SettingKey PushRigMinutes = numberKey(SectionPush, QStringLiteral("上传间隔"), 10, 1, 1440);

// Limits against floods from the LAN (docs/alarms.md, docs/push-service.md, docs/architecture.md).
// 推送服务: seconds a rig must be online before its alarms are pushed (default 70: one report
// interval and 60 s), and the share of the daily cap one source address may use (percent, default 20).
inline const SettingKey PushSettleSeconds =
    numberKey(SectionPush, QStringLiteral("上线稳定秒数"), 70, 0, 86400);
inline const SettingKey PushSourceShare = numberKey(SectionPush, QStringLiteral("单地址占比"), 20, 1, 100);
// 监控器: size of LanmaiMonitor.log before it is rotated (MiB, default 10) and the rotated files
// kept beside it (LanmaiMonitor.log.1 … .N, default 5).
inline const SettingKey LogFileMiB = numberKey(SectionMonitor, QStringLiteral("日志文件大小"), 10, 1, 1024);
inline const SettingKey LogFileKeep = numberKey(SectionMonitor, QStringLiteral("日志文件个数"), 5, 1, 99);

// 收益工具: where the profit tools fetch prices and yields (the installation
// supplies them; docs/profit-tools.md). Each is a base address, "https://host"
// with an optional path prefix; the tools add their paths and queries.
inline const SettingKey ProfitBitfinexAddress{SectionProfit, QStringLiteral("bitfinex地址")};
inline const SettingKey ProfitBittrexAddress{SectionProfit, QStringLiteral("bittrex地址")};
inline const SettingKey ProfitFixerAddress{SectionProfit, QStringLiteral("fixer地址")};
// The exchange-rate service's access key, sent as access_key when set; never logged or shown.
inline const SettingKey ProfitFixerKey{SectionProfit, QStringLiteral("fixer密钥")};
inline const SettingKey ProfitWhattomineAddress{SectionProfit, QStringLiteral("whattomine地址")};
inline const SettingKey ProfitPoolAddress{SectionProfit, QStringLiteral("鱼池地址")};

// 历史记录: how many days history.sqlite keeps each kind of row (docs/history.md): the
// 5-minute samples of each rig, their hourly rollups, the farm's minutes, the events.
inline const SettingKey HistorySampleDays =
    numberKey(SectionHistory, QStringLiteral("五分钟数据天数"), 7, 1, 90);
inline const SettingKey HistoryRollupDays =
    numberKey(SectionHistory, QStringLiteral("小时数据天数"), 180, 1, 3650);
inline const SettingKey HistoryFarmDays =
    numberKey(SectionHistory, QStringLiteral("矿场数据天数"), 730, 1, 3650);
inline const SettingKey HistoryEventDays =
    numberKey(SectionHistory, QStringLiteral("事件天数"), 365, 1, 3650);

} // namespace SettingKeys
