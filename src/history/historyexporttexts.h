#pragma once

#include <QString>

// The words of --history-export on stderr, each written once here.
namespace HistoryExportTexts {

// "%1": the history file.
inline const QString NoHistory = QStringLiteral("没有可导出的历史记录：无法打开 %1。");
// "%1": what the operator asked for.
inline const QString NoSuchRig = QStringLiteral("历史记录中没有名称或标识为“%1”的矿机。");
inline const QString QueryFailed = QStringLiteral("读取历史记录失败：%1");

} // namespace HistoryExportTexts
