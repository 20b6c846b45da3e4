#pragma once

#include <QString>

// The metrics endpoint's words for the run log, each written once here.
namespace MetricsTexts {

// The address follows: "http://127.0.0.1:9101/metrics".
inline const QString Listening = QStringLiteral("指标服务已启动，地址：");
// "%1" is the address and port, "%2" the system's reason.
inline const QString StartFailed = QStringLiteral("指标服务启动失败（%1）：%2");

} // namespace MetricsTexts
