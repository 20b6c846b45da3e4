#pragma once

#include <QString>

// The words 理论收益 and 算力收益计算 share: the services by name, why a
// service gave no figure, and the fetch in progress.
namespace SourceTexts {

// The services as the settings of section 收益工具 name them.
inline const QString Fixer = QStringLiteral("fixer");
inline const QString Bitfinex = QStringLiteral("bitfinex");
inline const QString Bittrex = QStringLiteral("bittrex");
inline const QString Whattomine = QStringLiteral("whattomine");

// A cell or label whose figure did not come (or does not exist, as PASC's price).
inline const QString Missing = QStringLiteral("-");

// While a fetch runs: the button's text, and the notice after the caption.
inline const QString Wait = QStringLiteral("请稍后");
inline const QString FetchingNotice = QStringLiteral(",正在获取数据，请稍后…………");

// Why an answer gave no figure (the web client's own reasons come first).
inline const QString NotJson = QStringLiteral("应答不是JSON数据（可能是网页或乱码）");
inline const QString Refused = QStringLiteral("服务拒绝了请求：%1");
inline const QString RefusedSilently = QStringLiteral("服务拒绝了请求");
inline const QString NoFigure = QStringLiteral("应答中缺少有效数字：%1");
inline const QString NoCoin = QStringLiteral("应答中没有这个币的数据");

// The status line under a window's controls: "service（items）：reason"
// for each failure, joined; the exchange rate when it came.
inline const QString Failure = QStringLiteral("%1：%2");
inline const QString FailureItems = QStringLiteral("%1（%2）");
inline const QString ItemSeparator = QStringLiteral("、");
inline const QString FailureSeparator = QStringLiteral("；");
inline const QString FailuresPrefix = QStringLiteral("未取到 ");
inline const QString Rate = QStringLiteral("汇率：1美元 = %1元");
inline const QString NoRate = QStringLiteral("没有汇率，金额只以美元显示");
// The run log after a fetch that missed figures: window caption, failures.
inline const QString LogFailures = QStringLiteral("%1：未取到 %2");

// Amounts: US dollars, and yuan beside them when the rate came.
inline const QString Dollar = QStringLiteral("$");
inline const QString Yuan = QStringLiteral("￥");
inline const QString BothCurrencies = QStringLiteral("%1（%2）");

} // namespace SourceTexts
