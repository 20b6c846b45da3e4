#pragma once

#include <QString>

// The words of the window "理论收益", each written once here.
namespace PriceYieldTexts {

inline const QString WindowTitle = QStringLiteral("理论收益");
inline const QString Explanation = QStringLiteral(
    "根据监控器上的算力自动为您填写总算力，也可以根据需求自己填写总算力，点击刷新后会重新获取收益结果，"
    "收益结果是没有剔除电费手续费等得到的理论值。");
inline const QString UpdatedAt = QStringLiteral("数据更新于：");
inline const QString Refresh = QStringLiteral("刷新");
// What the price, network hashrate and hashrate boxes read before data has come.
inline const QString NoDataYet = QStringLiteral("0");

// The table: the coin column's head, the period columns, the last row.
inline const QString CoinColumn = QStringLiteral("币种");
inline const QString OutputDay = QStringLiteral("日产值");
inline const QString OutputWeek = QStringLiteral("周产值");
inline const QString OutputMonth = QStringLiteral("月产值");
inline const QString IncomeDay = QStringLiteral("日收益");
inline const QString IncomeWeek = QStringLiteral("周收益");
inline const QString IncomeMonth = QStringLiteral("月收益");
inline const QString Total = QStringLiteral("合计");
// The total's tooltip when coins with hashrate have no income to add.
inline const QString LeftOut = QStringLiteral("未计入（没有价格或产值）：%1");

// Units of the hashrate boxes and of the network hashrate.
inline const QString UnitH = QStringLiteral("H/s");
inline const QString UnitMh = QStringLiteral("Mh/s");
inline const QString UnitGh = QStringLiteral("Gh/s");
inline const QString UnitTh = QStringLiteral("Th/s");

// The date and time of the last fetch.
inline const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace PriceYieldTexts
