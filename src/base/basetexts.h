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

} // namespace BaseTexts
