#pragma once

#include <QString>

// The words of the window "算力收益计算", each written once here.
namespace ComparisonTexts {

inline const QString WindowTitle = QStringLiteral("算力收益计算");

// The two coin groups. Both coin labels read "主币种"; group ① calls the
// power "功率", group ② "功耗".
inline const QString FirstCoin = QStringLiteral("币种①");
inline const QString SecondCoin = QStringLiteral("币种②");
inline const QString Coin = QStringLiteral("主币种");
inline const QString Hashrate = QStringLiteral("算力");
inline const QString PoolFee = QStringLiteral("矿池费率");
inline const QString Power = QStringLiteral("功率");
inline const QString PowerDrawn = QStringLiteral("功耗");
inline const QString PercentUnit = QStringLiteral("%");
inline const QString WattUnit = QStringLiteral("W");
inline const QString Versus = QStringLiteral("VS");
inline const QString Compare = QStringLiteral("对比");
inline const QString HardwareCost = QStringLiteral("硬件成本");
inline const QString HardwareCostUnit = QStringLiteral("￥");
inline const QString Electricity = QStringLiteral("电费");
inline const QString ElectricityUnit = QStringLiteral("￥/kwh");
inline const QString Calculate = QStringLiteral("计算");
inline const QString EmptyEntry = QStringLiteral("0.0");

// The result table.
inline const QString Output = QStringLiteral("产量");
inline const QString Revenue = QStringLiteral("收益（不含电费）");
inline const QString ElectricityCost = QStringLiteral("电费");
inline const QString Profit = QStringLiteral("收益");
inline const QString PerDay = QStringLiteral("每天");
inline const QString PerWeek = QStringLiteral("每周");
inline const QString PerMonth = QStringLiteral("每月");
inline const QString PaybackWith = QStringLiteral("回本周期（含电费,天）");
inline const QString PaybackWithout = QStringLiteral("回本周期（不含电费,天）");
// The payback when the daily profit (or income) is not above zero.
inline const QString NoPayback = QStringLiteral("无法回本");

// Wrong entries: the message's title, and what is wrong ("币种①的算力").
inline const QString WrongEntry = QStringLiteral("填写错误");
inline const QString InGroup = QStringLiteral("%1的%2");
inline const QString NotANumber = QStringLiteral("%1不是有效的数字，请重新填写。");
inline const QString HashrateZero = QStringLiteral("%1须大于0。");
inline const QString FeeTooHigh = QStringLiteral("%1须小于100%。");

// The status line when yuan entries could not be turned into dollars.
inline const QString NotConverted =
    QStringLiteral("没有汇率，人民币填写的电费和硬件成本无法换算成美元，电费、收益和回本周期未计算");

} // namespace ComparisonTexts
