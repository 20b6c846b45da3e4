#pragma once

#include <QString>
#include <QStringList>

// The words of the profit calculator ("收益计算器") and of its GPU model data
// file, each written once here.
namespace CalculatorTexts {

inline const QString WindowTitle = QStringLiteral("收益计算器");

// The coin groups. Before the first figures arrive the labels show these.
inline const QString PricePrefix = QStringLiteral("USDT ");
inline const QString PriceBeforeData = QStringLiteral("USDT 0");
inline const QString ZecYieldBeforeData = QStringLiteral("0.00009043 ZEC/Sol");
inline const QString EthYieldBeforeData = QStringLiteral("0.00393982 ETH/MHash");
inline const QString EtcYieldBeforeData = QStringLiteral("0.03125771 ETC/MHash");
// After a figure: the amount of coin per unit and day, then these.
inline const QString ZecYieldUnit = QStringLiteral(" ZEC/KSol");
inline const QString EthYieldUnit = QStringLiteral(" ETH/MHash");
inline const QString EtcYieldUnit = QStringLiteral(" ETC/MHash");
// The current hashrate of each coin, as the status bar gives it.
inline const QString ZecCurrentUnit = QStringLiteral("H/s");
inline const QString EthCurrentUnit = QStringLiteral("Mh/s");
inline const QString EtcCurrentUnit = QStringLiteral("Mh/s");

inline const QString Sources = QStringLiteral("币价 provided by bitfinex 理论收益 provided by 鱼池");
inline const QString UpdatedAt = QStringLiteral("数据更新于：");
inline const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
inline const QString Refresh = QStringLiteral("刷新");
inline const QString PleaseWait = QStringLiteral("请稍后");

// The bar chart.
inline const QString ChartTitle = QStringLiteral("当前算力收益对比");
inline const QString PerDay = QStringLiteral("每天");
inline const QString PerWeek = QStringLiteral("每周");
inline const QString PerMonth = QStringLiteral("每月");
inline const QString TimeAxis = QStringLiteral("时间");
inline const QString MoneyAxis = QStringLiteral("USDT");
// Qt Charts' form of "${v}": the bar's value after a dollar sign.
inline const QString ChartValueFormat = QStringLiteral("$@value");

// The rig.
inline const QString RigCost = QStringLiteral("整机成本 USDT");
inline const QString ElectricityPrice = QStringLiteral("电费价格 USDT");
inline const QString ElectricityUnit = QStringLiteral("kW*H");
inline const QString RigPower = QStringLiteral("整机功耗");
inline const QString RigHashrate = QStringLiteral("整机算力");
inline const QString Watts = QStringLiteral("W");
inline const QString ZecRigUnit = QStringLiteral("Sol/s");
// The ETH and ETC rows both read this.
inline const QString MhashRigUnit = QStringLiteral("ETH/MHash");
inline const QString Calculate = QStringLiteral("计算");

// The results.
inline const QString DailyOutputPage = QStringLiteral("每日产出");
inline const QString PaybackPage = QStringLiteral("回本周期");
// "ZEC: USDT 12.34" and "ZEC: 123.4 天": the coin, this, the figure.
inline const QString OutputSeparator = QStringLiteral(": USDT ");
inline const QString PaybackSeparator = QStringLiteral(": ");
inline const QString Days = QStringLiteral(" 天");
// The rig earns no more than its electricity costs.
inline const QString NoPayback = QStringLiteral("无法回本");
// In place of a figure that is missing.
inline const QString NoFigure = QStringLiteral("-");

// What went wrong, in the status line at the bottom of the window. A
// service's failure reads "<service> <what>：<why>".
inline const QString ServiceBitfinex = QStringLiteral("bitfinex");
inline const QString ServicePool = QStringLiteral("鱼池");
inline const QString FailureSeparator = QStringLiteral("：");
// Before each failure in the run log.
inline const QString RunLogPrefix = QStringLiteral("收益计算器：");
inline const QString NotesSeparator = QStringLiteral("；");
inline const QString NoAddress = QStringLiteral("没有设置服务地址（config.ini 的 [收益工具]）");
inline const QString NotJson = QStringLiteral("应答不是JSON数据");
inline const QString ServiceSaid = QStringLiteral("服务返回错误：");
inline const QString NoLastPrice = QStringLiteral("应答中没有 last_price");
inline const QString BadLastPrice = QStringLiteral("last_price 不是有效的价格");
inline const QString NoYieldOnPage = QStringLiteral("帮助页上没有找到%1的理论收益");
inline const QString BadYieldOnPage = QStringLiteral("帮助页上%1的理论收益不是有效数字");
// 计算 without a figure: the coin, then why.
inline const QString CannotCompute = QStringLiteral("%1无法计算：%2");
inline const QString MissingPrice = QStringLiteral("没有币价");
inline const QString MissingYield = QStringLiteral("没有理论收益");
inline const QString FieldsIncompleteTitle = QStringLiteral("信息填写不全");
inline const QString FieldsIncomplete = QStringLiteral("请填写以下各项再计算：%1");
// Between the items of a list.
inline const QString ListJoiner = QStringLiteral("、");
inline const QString ZecRigPower = QStringLiteral("ZEC整机功耗");
inline const QString EthRigPower = QStringLiteral("ETH整机功耗");
inline const QString EtcRigPower = QStringLiteral("ETC整机功耗");
inline const QString ZecRigHashrate = QStringLiteral("ZEC整机算力");
inline const QString EthRigHashrate = QStringLiteral("ETH整机算力");
inline const QString EtcRigHashrate = QStringLiteral("ETC整机算力");
inline const QString RigCostField = QStringLiteral("整机成本");
inline const QString ElectricityPriceField = QStringLiteral("电费价格");

// The GPU models of 组合框_显卡, in this order; "370 4G" reads the section [370].
inline const QStringList GpuModels = {
    QStringLiteral("370 4G"), QStringLiteral("470D 4G"), QStringLiteral("470 4G"),
    QStringLiteral("480 8G"), QStringLiteral("480 4G"),  QStringLiteral("Nano"),
    QStringLiteral("Fury"),   QStringLiteral("FuryX"),   QStringLiteral("GTX1070"),
};
inline const QString Model370 = QStringLiteral("370 4G");
inline const QString Section370 = QStringLiteral("370");

} // namespace CalculatorTexts

// The GPU model data file beside the program: its name, keys and the
// built-in texts it is written with.
namespace GpuModelTexts {

inline const QString FileName = QStringLiteral("显卡数据.inf");

inline const QString EtcHashrate = QStringLiteral("ETC算力");
inline const QString EthHashrate = QStringLiteral("ETH算力");
inline const QString ZecHashrate = QStringLiteral("ZEC算力");
inline const QString EtcPower = QStringLiteral("ETC功耗");
inline const QString EthPower = QStringLiteral("ETH功耗");
inline const QString ZecPower = QStringLiteral("ZEC功耗");
inline const QString RigCost = QStringLiteral("整机成本");
inline const QString BiosNote = QStringLiteral("BIOS说明");
inline const QString Cards = QStringLiteral("显卡");
inline const QString VersionSection = QStringLiteral("版本说明");
inline const QString VersionKey = QStringLiteral("版本说明");

inline const QString SixCards = QStringLiteral("6卡");
inline const QString FourCards = QStringLiteral("4卡");
inline const QString Bios470D4G = QStringLiteral("ZEC，BIOS参数：主频1216, 显存1800, 电压1.018v");
inline const QString Bios4704G = QStringLiteral("ZEC，BIOS参数：主频1260, 显存1850, 电压1.02v");
inline const QString Bios4804G = QStringLiteral("ZEC，BIOS参数：主频1280, 显存1900, 电压1.0375v");
inline const QString BiosNano = QStringLiteral("ZEC，BIOS参数：主频980, 显存500, 电压1.13v");
inline const QString BiosFury = QStringLiteral("ZEC，BIOS参数：主频1000, 显存500, 电压1.18v");
// This one has a blank after the colon.
inline const QString BiosFuryX = QStringLiteral("ZEC，BIOS参数： 主频1050, 显存500, 电压1.12v");
inline const QString Version = QStringLiteral("2017-02-14 基于 Claymore's ZCash AMD GPU Miner v12.0");

// What is wrong with the file; each ends with the built-in figures taking over.
inline const QString Title = QStringLiteral("显卡数据");
inline const QString NotWritten = QStringLiteral("无法写出显卡数据文件 %1（%2），使用内置数据");
inline const QString NotRead = QStringLiteral("无法读取显卡数据文件 %1（%2），使用内置数据");
inline const QString TooLarge = QStringLiteral("显卡数据文件 %1 过大（超过 %2 字节），使用内置数据");
inline const QString BadLine = QStringLiteral("显卡数据文件第%1行无法识别，已跳过：%2");
inline const QString MissingSection = QStringLiteral("显卡数据文件缺少 [%1]，使用内置数据");
inline const QString MissingKey = QStringLiteral("显卡数据文件 [%1] 缺少 %2，使用内置数值 %3");
inline const QString MissingText = QStringLiteral("显卡数据文件 [%1] 缺少 %2，使用内置内容");
inline const QString NotWhole = QStringLiteral("显卡数据文件 [%1] 的 %2 不是整数（%3），使用内置数值 %4");
inline const QString EmptyValue = QStringLiteral("显卡数据文件 [%1] 的 %2 是空的，使用内置数值 %3");

} // namespace GpuModelTexts
