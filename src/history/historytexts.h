#pragma once

#include <QString>

// The history store's own words in the run log, each written once here.
namespace HistoryTexts {

// Recording stopped, said once until it works again. %1 the file.
inline const QString StoppedDiskFull =
    QStringLiteral("历史记录已暂停：磁盘已满，无法写入 %1。监控和告警照常进行；腾出空间后会自动继续记录。");
// %1 the file, %2 the database's own words.
inline const QString StoppedWriteError =
    QStringLiteral("历史记录已暂停：写入 %1 出错（%2）。监控和告警照常进行；恢复后会自动继续记录。");
// %1 the file, %2 why.
inline const QString StoppedCannotOpen =
    QStringLiteral("历史记录已暂停：无法打开 %1（%2）。监控和告警照常进行；稍后会自动重试。");
// Recording works again; %1 the file.
inline const QString Resumed = QStringLiteral("历史记录已恢复，暂停期间暂存的数据已写入 %1。");
// The batches kept while stopped passed their bound; %1 the bound in rows.
inline const QString KeptDropped =
    QStringLiteral("历史记录暂停过久，暂存的数据已达上限（%1 行），最早的数据已丢弃。");

// A batch the database refused as such (not a fault of the disk), dropped;
// %1 the database's own words. Said once per run.
inline const QString BatchDropped = QStringLiteral("有一批历史数据无法写入，已丢弃（%1），其余照常记录。");

// Another monitor holds the folder's lock; %1 the folder.
inline const QString OtherMonitorRecords = QStringLiteral(
    "另一个监控程序正在文件夹 %1 中记录历史数据，本程序不记录历史，以免两个程序写同一个文件。");
// The lock file cannot be made; %1 the lock file.
inline const QString LockUnavailable =
    QStringLiteral("无法创建历史数据的锁文件 %1（文件夹无法写入？），本程序不记录历史。");

// A file that is not our database, renamed aside: %1 the file, %2 its new name.
inline const QString SetAsideCorrupt =
    QStringLiteral("历史数据文件 %1 已损坏，已改名为 %2 保留，并新建了 %1。");
inline const QString SetAsideForeign =
    QStringLiteral("%1 不是本程序的历史数据文件，已改名为 %2 保留，并新建了 %1。");
// %3 the file's format version.
inline const QString SetAsideNewer =
    QStringLiteral("历史数据文件 %1 由更新版本的程序创建（格式版本 %3），已改名为 %2 保留，并新建了 %1。");
// The rename itself failed: %1 the file, %2 the new name.
inline const QString SetAsideFailed =
    QStringLiteral("历史数据文件 %1 无法使用，且无法改名为 %2 保留，本程序不记录历史。");

// Read-only opening (the export): %1 the file.
inline const QString NoHistoryFile = QStringLiteral("没有历史数据文件 %1。");
// %2 why.
inline const QString HistoryFileUnreadable = QStringLiteral("历史数据文件 %1 无法读取（%2）。");

// The whys.
inline const QString WhyNotDatabase = QStringLiteral("不是数据库文件或已损坏");
inline const QString WhyForeign = QStringLiteral("不是本程序的历史数据文件");
inline const QString WhyNewer = QStringLiteral("由更新版本的程序创建");

} // namespace HistoryTexts
