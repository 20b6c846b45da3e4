/*
 * Defines the table's strings as inline constants, so all sources including the header share one
 * object for each. Some do more than appear on screen: code compares them, measures them or uses
 * them as object names, so a new wording can change behaviour.
 */
#pragma once

#include <QString>

// The rig table's own words: column titles, status bar, tooltip, search
// window and the names of their controls, each written once here.
namespace TableTexts {

// Column titles; the tick column has none.
inline const QString ColumnMiner = QStringLiteral("矿工");
inline const QString ColumnSpeed = QStringLiteral("总算力");
inline const QString ColumnShares = QStringLiteral("Shares");
inline const QString ColumnRejected = QStringLiteral("Rejected");
inline const QString ColumnRunTime = QStringLiteral("运行时间");
inline const QString ColumnDelay = QStringLiteral("矿池延时");
inline const QString ColumnGpu = QStringLiteral("GPU情况");
inline const QString ColumnCoin = QStringLiteral("币种");
inline const QString ColumnIp = QStringLiteral("IP");

inline const QString TableFont = QStringLiteral("微软雅黑");
inline const QString TableName = QStringLiteral("超级列表框_信息");
inline const QString ContextMenuName = QStringLiteral("右键表格菜单");

// Status bar.
inline const QString StatusBarName = QStringLiteral("状态条_底部");
inline const QString OnlineLabel = QStringLiteral("在线矿机总数");
// StatusPanels skips this many characters to measure the part that must stay visible. The closing
// comma is also a place where the text may break, which puts the chat group on the second line.
inline const QString Slogan = QStringLiteral("岚迈-矿工,让挖矿变得更简单,");
inline const QString ChatGroupLabel = QStringLiteral("QQ交流群：");
// The count is appended directly, so the text has to end with its own separator.
inline const QString RunningSummary = QStringLiteral("正在运行，在线矿工数：");

// Rig tooltip.
inline const QString TooltipName = QStringLiteral("气球提示框_表格提示");
// Opens an H5 element without closing it, so text appended to it falls inside that element and
// takes the colour of TipH5Style where that style applies.
inline const QString TipMiner = QStringLiteral("<H5>矿工：");
inline const QString TipSpeed = QStringLiteral("<H5>总算力：");
inline const QString TipShares = QStringLiteral("<H5>Shares：");
inline const QString TipRejected = QStringLiteral("<H5>Rejected：");
inline const QString TipDelay = QStringLiteral("<H5>矿池延时：");
inline const QString TipVersionCoin = QStringLiteral("<H5>版本及币种：");
inline const QString TipBodyStyle =
    QStringLiteral("body {font-size: 9pt; color:black; font-family:\"宋体\",Verdana}");
inline const QString TipH5Style =
    QStringLiteral("h5 {font-size: 9pt; color:#ff9900; font-family:\"宋体\",Verdana; font-weight:bold}");

// Search window.
inline const QString SearchCaption = QStringLiteral("搜索");
// This and the next two are object names for finding the controls, not text on screen.
inline const QString SearchFieldName = QStringLiteral("组合框_查询项");
inline const QString SearchTextName = QStringLiteral("编辑框_查询框");
inline const QString SearchButtonName = QStringLiteral("按钮_查找");
inline const QString SearchByMiner = QStringLiteral("矿工");
// SearchWindow::field() compares the box with this text to choose the coin search; other input
// means miner. ColumnCoin has the same wording but is separate, so changing one leaves the other.
inline const QString SearchByCoin = QStringLiteral("币种");
inline const QString SearchButton = QStringLiteral("查找");
// Shown for the outcome NothingFound; the next text is for NoFurther.
inline const QString SearchNothing = QStringLiteral("没有查询到");
inline const QString SearchNoFurther = QStringLiteral("未找到");

} // namespace TableTexts
