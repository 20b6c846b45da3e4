#pragma once

#include <QString>

// The history's own words for events the run log has no line for; every
// other event keeps the run log's words. Each written once here.
namespace HistoryEventTexts {

// A rig that had fallen silent reports again: label + name + this.
inline const QString Recovered = QStringLiteral("，沉默后恢复上线");
// The service stopped and took every rig offline with it ("%1": how many).
inline const QString ServiceStopped = QStringLiteral("监控服务停止，%1台矿机随之离线");
// A command batch: its title, what came of it, and how many rigs took it
// ("%1": title, "%2": the batch's summary, "%3": rigs sent to, "%4": rigs failed).
inline const QString CommandRan = QStringLiteral("%1：%2（发送%3台，失败%4台）");
// The summary of a batch whose operation has none for its outcome.
inline const QString CommandSent = QStringLiteral("命令已发送");
inline const QString CommandFailed = QStringLiteral("命令发送失败");

} // namespace HistoryEventTexts
