#pragma once

#include <QString>

// The shared services' own words, each written once here.
namespace BaseTexts {

// Run-log entry when the log file cannot be written; the path follows.
inline const QString LogFileUnwritable = QStringLiteral("日志文件无法写入：");
// Run-log entry when the log file works again after a failure; the path follows.
inline const QString LogFileWritableAgain = QStringLiteral("日志文件恢复写入：");

// Said once when a setting cannot be saved: %1 the file, %2 why.
inline const QString SettingsNotSaved =
    QStringLiteral("设置无法保存到 %1：%2。本次运行中的更改仍然有效，但程序退出后不会保留。");
inline const QString SettingsUnreadable =
    QStringLiteral("文件存在但无法读取，为免丢失其中的设置，程序不会改写它（请检查文件的所有者和权限）");
inline const QString SettingsUnwritable = QStringLiteral("文件或所在目录无法写入");

// Why a file could not be written or read (the %1 of the texts around them).
inline const QString DiskFull = QStringLiteral("磁盘空间已满，原文件保持不变");
inline const QString FileTooLargeForDisk = QStringLiteral("文件超出系统允许的大小，原文件保持不变");
inline const QString IsFolder = QStringLiteral("该路径是一个文件夹，不是文件");
// %1: the system's own words.
inline const QString WriteError = QStringLiteral("写入出错（%1），原文件保持不变");
inline const QString ReadError = QStringLiteral("读取出错（%1）");
inline const QString NoReadPermission = QStringLiteral("没有读取权限（请检查文件的所有者和权限）");
// %1: why the file could not be read.
inline const QString KeptUnread = QStringLiteral("%1；为免丢失其中的设置，程序不会改写它");
// %1: the file's size, %2: the limit, both in bytes.
inline const QString SettingsTooLarge = QStringLiteral("文件过大（%1 字节，上限 %2 字节），不像是设置文件");

// Said at start when config.ini exists but cannot be read: %1 the file, %2 why.
inline const QString SettingsUnreadableAtStart = QStringLiteral(
    "无法读取设置文件 %1：%2。本次运行使用默认设置，设置的更改不会保存到该文件，以免覆盖其中的内容。");
// Said once when a save made config.ini readable by its owner only; the path follows.
inline const QString SettingsMadePrivate = QStringLiteral("设置文件含有密码等内容，已改为仅本用户可读写：");

} // namespace BaseTexts
