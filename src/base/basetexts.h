#pragma once

#include <QString>

// The shared services' own words, each written once here.
namespace BaseTexts {

// Run-log entry when the log file cannot be written; the path follows.
inline const QString LogFileUnwritable = QStringLiteral("日志文件无法写入：");
// Run-log entry when the log file works again after a failure; the path follows.
inline const QString LogFileWritableAgain = QStringLiteral("日志文件恢复写入：");

} // namespace BaseTexts
