#pragma once

#include <QString>

// The rig link's words: service start and stop, rig texts of the run log,
// rig state names and the link's own notes, each written once here.
namespace LinkTexts {

// Service control.
inline const QString ServiceStarted = QStringLiteral("监控服务启动成功！");
inline const QString StartFailedFirewall =
    QStringLiteral("监控服务启动失败，请检测防火墙设置，是否拦截本程序。");
inline const QString StartFailedRetry = QStringLiteral("监控服务启动失败，重启监控程序再次尝试。");
// Short form; the file note puts the system's reason behind it.
inline const QString StartFailedShort = QStringLiteral("启动失败");
// The common reasons in the operator's words ("%1" is the port); others keep the system's.
inline const QString PortInUse = QStringLiteral("端口 %1 已被其他程序占用");
inline const QString PortDenied = QStringLiteral("没有权限使用端口 %1");
inline const QString ServiceStoppedManually = QStringLiteral("监控服务已被手动停止。");
inline const QString ConfirmStopTitle = QStringLiteral("关闭确认");
inline const QString ConfirmStopQuestion = QStringLiteral("确认关闭监控");
// Run-log entry when the service listens on a port it picked itself; the port follows.
inline const QString ListeningOnPort = QStringLiteral("监控服务端口：");
inline const QString UnexpectedError = QStringLiteral("监控器出现意外错误，ID=-1");
// New rig connections cannot be taken for a while ("%1": the cap).
inline const QString ConnectionCap =
    QStringLiteral("矿机连接数已达上限（%1个），新的连接暂时被拒绝。请检查是否有异常设备反复连接。");
inline const QString OutOfFiles = QStringLiteral(
    "系统允许本程序打开的文件数已用完，暂时无法接受新的矿机连接。请提高系统的打开文件数限制（ulimit -n）。");

// Rig texts of the run log: label + miner name (or IP) + event.
inline const QString MinerLabel = QStringLiteral("矿工：");
inline const QString CameOnline = QStringLiteral("\r\n上线");
inline const QString WentOffline = QStringLiteral("\r\n与监控器断开连接");
inline const QString StoppedMining = QStringLiteral("，已经停止挖矿");
inline const QString SilentThreeMinutes = QStringLiteral("，已经超过三分钟没有数据更新");

// Rig states.
inline const QString StateOnline = QStringLiteral("上线");
inline const QString StateWaitingData = QStringLiteral("等待数据");
inline const QString StateStarting = QStringLiteral("正在启动");
inline const QString StateWaitingStart = QStringLiteral("等待启动");
inline const QString StateStopped = QStringLiteral("已经停止挖矿");
inline const QString StateDisconnected = QStringLiteral("断开连接");

// Run-log entry when no more rows can be made ("%1": how many).
inline const QString RegistryFull =
    QStringLiteral("矿机记录已达上限（%1台），新连接的矿机不再显示。请删除不需要的离线矿机记录后再试。");

// Guards against a peer that keeps new rigs out, each said once per episode
// (the new-rig budget once an hour per address). Connections that have sent
// no status line yet: over the budget ("%1"), over one address's cap ("%1":
// the address, "%2": the cap), open files near the limit ("%1": the files).
inline const QString UnidentifiedBudget =
    QStringLiteral("未发送数据的矿机连接已达上限（%"
                   "1个），已断开其中最早的连接，以便新矿机能够连接。请检查是否有异常设备反复连接。");
inline const QString UnidentifiedPerAddress =
    QStringLiteral("来自 %1 的未发送数据的连接已达上限（%2个），已断开其中最早的连接。");
inline const QString FilesNearLimit = QStringLiteral(
    "本程序打开的文件数已接近系统上限（%1个），已断开未发送数据的最早连接，以便新矿机能够连接。");
// Full registry: "%1" offline rows removed for new rigs, "%2" where they came from.
inline const QString RowsEvicted = QStringLiteral(
    "矿机记录已达上限，已删除%1条在线时间很短的离线记录，为新连接的矿机腾出位置。这些记录来自：%2");
// "%1": how many rows per address, behind the address.
inline const QString RowsEvictedFrom = QStringLiteral("%1（%2条）");
inline const QString RowsEvictedMore = QStringLiteral("等%1个地址");
// "%1": the address, "%2": the budget, "%3" and "%4": the setting's section and key.
inline const QString NewRigBudget = QStringLiteral(
    "来自 %1 "
    "的新矿机一小时内已超过%2台，该地址的其他新矿机暂不显示。若该地址后确有这么多矿机（如共用一个外网地址），"
    "请在 config.ini 的 [%3] 中调高“%4”。");

// Pieces of the link's notes (log file only), e.g. "Up{ID:3,newID:7}".
inline const QString NoteUp = QStringLiteral("Up{ID:");
inline const QString NoteDown = QStringLiteral("Down{ID:");
inline const QString NoteDel = QStringLiteral("Del{ID:");
inline const QString NoteNewId = QStringLiteral(",newID:");
inline const QString NoteOut = QStringLiteral(",out:");
inline const QString NoteEnd = QStringLiteral("}");
inline const QString NoteNoHistory = QStringLiteral("，未找到历史记录");
// Behind an "Up{...}" note: a second live connection claims a rig that is
// online already (a copied agent); it gets a row of its own. The pcid follows.
inline const QString NoteDuplicateIdentity = QStringLiteral("，与在线矿机标识相同，单独显示：pcid:");
inline const QString NoteNeverSpoke = QStringLiteral("，三分钟内没有数据，已断开");
// Run log, at most once a minute per source address: connections from it that
// closed without ever saying which rig they are ("%1": the address, "%2": how many).
inline const QString InvalidConnections = QStringLiteral("来自 %1 的连接未报告矿机身份即断开：%2 个无效连接");
// Likewise for rigs that said who they are but were gone within one report
// interval on a row that never stayed longer ("%2": its seconds, "%3": how many).
inline const QString BriefConnections = QStringLiteral("来自 %1 的矿机上线不足 %2 秒即断开：%3 个无效连接");

// The link's own notes (run log); the peer's IP follows.
inline const QString LineTooLong = QStringLiteral("数据行超过64KB，已断开连接：");
inline const QString HoldingTooMuch = QStringLiteral("矿机连接积压的数据过多，已断开连接：");
inline const QString Unrecognised = QStringLiteral("收到无法识别的数据，来自：");
// A connection's handling failed inside the monitor ("%1": address, "%2": the
// reason); that connection is closed and every other goes on.
inline const QString HandlerFailed = QStringLiteral("处理矿机连接时出错，已断开连接：%1（%2）");
// Why a connection was closed (Disconnected events).
inline const QString ClosedByMonitor = QStringLiteral("监控器断开连接");

} // namespace LinkTexts
