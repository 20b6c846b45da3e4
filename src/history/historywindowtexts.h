/*
 * Holds the Chinese wording of the history window as string constants in one namespace, plus one
 * function that turns an event kind into its word. Most entries are finished text; a few carry the
 * placeholder %1 and must go through QString::arg before they are shown. kindName names a single
 * kind, while the Group strings name the filter's wider choices, so a new kind of event may need
 * wording in both places. Nothing here holds state or depends on a call order.
 */
#pragma once

#include "history/historytypes.h"

#include <QString>

// The words of the 历史曲线 window, its charts, its exports and the rig
// table's sparkline, each written once here.
namespace HistoryWindowTexts {

// inline gives the whole program one object of each string; a plain const at namespace scope would
// leave a separate copy in each source file that includes the header.
inline const QString WindowTitle = QStringLiteral("历史曲线");

// The rig chooser's first item: the farm as a whole.
inline const QString FarmView = QStringLiteral("全场（所有矿机）");

// Ranges, in the order of the range box.
inline const QString Range6h = QStringLiteral("6 小时");
inline const QString Range24h = QStringLiteral("24 小时");
inline const QString Range7d = QStringLiteral("7 天");
inline const QString Range30d = QStringLiteral("30 天");
inline const QString Range180d = QStringLiteral("180 天");
inline const QString RangeCustom = QStringLiteral("自定义");

inline const QString RigLabel = QStringLiteral("矿机：");
inline const QString RangeLabel = QStringLiteral("范围：");
inline const QString FromLabel = QStringLiteral("从");
inline const QString ToLabel = QStringLiteral("到");
inline const QString Refresh = QStringLiteral("刷新");
inline const QString ExportCsv = QStringLiteral("导出曲线CSV");
inline const QString ExportEventsCsv = QStringLiteral("导出事件CSV");
inline const QString ExportPng = QStringLiteral("导出图片PNG");
inline const QString KindLabel = QStringLiteral("事件类型：");
inline const QString Loading = QStringLiteral("正在读取历史记录…");
inline const QString NothingRecorded = QStringLiteral("这段时间没有记录");
// Ends in a colon, so it reads as the front of a message that the reason follows; SaveFailed has
// the same form.
inline const QString ReadFailed = QStringLiteral("历史记录读取失败：");
inline const QString NoStore = QStringLiteral("历史记录没有打开，无法显示历史曲线。");
// %1 takes the number of events: 12 gives 事件 12 条.
inline const QString EventsShown = QStringLiteral("事件 %1 条");

// Chart titles and axes.
inline const QString FarmHashrateTitle = QStringLiteral("全场总算力（按币种）");
inline const QString FarmRigsTitle = QStringLiteral("在线矿机与告警矿机");
inline const QString RigHashrateTitle = QStringLiteral("算力");
inline const QString RigTemperatureTitle = QStringLiteral("显卡温度");
inline const QString RigRejectedTitle = QStringLiteral("拒绝率");
inline const QString TimeAxis = QStringLiteral("时间");
inline const QString HashrateAxis = QStringLiteral("算力");
inline const QString RigsAxis = QStringLiteral("矿机数");
inline const QString TemperatureAxis = QStringLiteral("温度 ℃");
inline const QString PercentAxis = QStringLiteral("%");

// Line names (legend and CSV columns).
inline const QString RigsOnline = QStringLiteral("在线矿机");
inline const QString RigsAlarmed = QStringLiteral("告警矿机");
// %1 takes the GPU's number, so one pattern names the line of each card: 3 gives GPU3 温度.
inline const QString GpuTemperature = QStringLiteral("GPU%1 温度");
inline const QString MaxTemperature = QStringLiteral("最高温度");
inline const QString RejectedRate = QStringLiteral("拒绝率 %");
inline const QString NoCoin = QStringLiteral("未知币种");

// The event list and the events' CSV.
inline const QString ColumnTime = QStringLiteral("时间");
inline const QString ColumnRig = QStringLiteral("矿机");
inline const QString ColumnKind = QStringLiteral("类型");
inline const QString ColumnText = QStringLiteral("内容");
inline const QString FarmWide = QStringLiteral("全场");
inline const QString AllKinds = QStringLiteral("全部事件");

// Kinds of events, as the list and the markers' read-outs name them.
inline QString kindName(HistoryEventKind kind)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (kind) {
    case HistoryEventKind::Online:
        return QStringLiteral("上线");
    case HistoryEventKind::Offline:
        return QStringLiteral("离线");
    case HistoryEventKind::Silent:
        return QStringLiteral("失联");
    case HistoryEventKind::Recovered:
        return QStringLiteral("恢复");
    case HistoryEventKind::TemperatureStart:
        return QStringLiteral("高温开始");
    case HistoryEventKind::TemperatureEnd:
        return QStringLiteral("高温结束");
    case HistoryEventKind::HashrateStart:
        return QStringLiteral("算力异常开始");
    case HistoryEventKind::HashrateEnd:
        return QStringLiteral("算力异常结束");
    case HistoryEventKind::Command:
        return QStringLiteral("命令");
    case HistoryEventKind::Update:
        return QStringLiteral("更新");
    }
    // Reached only by a value outside the listed kinds, such as a number cast to the enum; the
    // result is a null string.
    return {};
}

// The filter's groups of kinds (HistoryEventGroup order).
inline const QString GroupConnection = QStringLiteral("上线/离线");
inline const QString GroupSilence = QStringLiteral("失联/恢复");
inline const QString GroupTemperature = QStringLiteral("温度告警");
inline const QString GroupHashrate = QStringLiteral("算力告警");
inline const QString GroupCommand = QStringLiteral("命令");
inline const QString GroupUpdate = QStringLiteral("更新");

// Exports.
inline const QString SaveCsvTitle = QStringLiteral("导出CSV");
inline const QString SavePngTitle = QStringLiteral("导出PNG");
inline const QString CsvFilter = QStringLiteral("CSV 文件(*.csv)");
inline const QString PngFilter = QStringLiteral("PNG 图片(*.png)");
inline const QString SaveFailed = QStringLiteral("文件未能保存：");
// MM is the month, mm the minute, HH the 24-hour clock. With fixed widths and the largest unit
// first, the times also sort correctly as plain text.
inline const QString CsvTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace HistoryWindowTexts
