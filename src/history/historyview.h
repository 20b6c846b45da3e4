#pragma once

#include "history/historytypes.h"

#include <QList>
#include <QPointF>
#include <QString>

// What the 历史曲线 window shows, worked out without widgets: the time span
// of a range, the chart lines (broken where nothing was recorded), the event
// filter, the rig chooser's labels and the CSV of what is shown.

enum class HistoryRange { Hours6, Hours24, Days7, Days30, Days180, Custom };
inline constexpr HistoryRange HistoryRanges[] = {HistoryRange::Hours6,  HistoryRange::Hours24,
                                                 HistoryRange::Days7,   HistoryRange::Days30,
                                                 HistoryRange::Days180, HistoryRange::Custom};

QString historyRangeName(HistoryRange range);

// [fromMs, toMs) in UTC milliseconds.
struct HistorySpan {
    qint64 fromMs = 0;
    qint64 toMs = 0;
    qint64 length() const { return toMs - fromMs; }
    bool operator==(const HistorySpan&) const = default;
};

// The span a range shows at nowMs: the last 6 hours … 180 days, its end at
// the next whole minute so that the newest farm minute is in it. A custom
// span is taken as given, its ends swapped when given the wrong way round
// and widened to at least a minute.
HistorySpan historySpan(HistoryRange range, qint64 nowMs, HistorySpan custom = {});

// The time axis's label format for a span of this length (local time):
// hours and minutes within two days, with the date within two weeks, the
// date alone beyond.
QString historyTimeFormat(qint64 spanMs);

// Which chart a line belongs to.
enum class HistoryChart { Hashrate, Rigs, Temperature, Rejected };

struct HistoryLine {
    HistoryChart chart = HistoryChart::Hashrate;
    QString name;     // the legend's text and the CSV's column
    int decimals = 2; // as read-outs and the CSV write its values
    // x: UTC ms, y: the value. A new segment starts where an interval is
    // missing, so that no line is drawn across a gap.
    QList<QList<QPointF>> segments;

    int pointCount() const;
};

// Orders the points by time and splits them where the next one starts more
// than one step after the one before.
QList<QList<QPointF>> splitAtGaps(QList<QPointF> points, qint64 stepMs);

// The farm: total hashrate per coin (one line per coin and unit, coins in
// alphabetical order), then rigs online and rigs alarmed.
QList<HistoryLine> farmLines(const FarmSeries& series);
// One rig: its hashrate (a line per coin and unit it mined), each GPU's
// temperature (the hottest GPU's when it sent no per-GPU figures), and its
// rejected-share rate in % of the shares of each interval.
QList<HistoryLine> rigLines(const RigSeries& series);

QString formatHistoryValue(double value, int decimals);

// The series shown as CSV: a header "时间,<line>…", then one row per time
// (local time, oldest first) with each line's value or an empty cell.
QString linesCsv(const QList<HistoryLine>& lines);
// The events as CSV: 时间,矿机,类型,内容, in the order given.
QString eventsCsv(const QList<HistoryEvent>& events);

// The event filter's choices: every kind, or one group of kinds.
enum class HistoryEventGroup { All, Connection, Silence, Temperature, Hashrate, Command, Update };
inline constexpr HistoryEventGroup HistoryEventGroups[] = {
    HistoryEventGroup::All,         HistoryEventGroup::Connection, HistoryEventGroup::Silence,
    HistoryEventGroup::Temperature, HistoryEventGroup::Hashrate,   HistoryEventGroup::Command,
    HistoryEventGroup::Update};

QString historyEventGroupName(HistoryEventGroup group);
HistoryEventGroup historyEventGroup(HistoryEventKind kind);
QList<HistoryEvent> filterEvents(const QList<HistoryEvent>& events, HistoryEventGroup group);
// The rig an event names, or 全场 for a farm-wide one.
QString historyEventRig(const HistoryEvent& event);

// The rig chooser: rigs by name (then identity); a name that two rigs share
// is followed by each one's identity so that the operator can tell them apart.
struct HistoryRigChoice {
    QString identity;
    QString label;
};
QList<HistoryRigChoice> historyRigChoices(QList<HistoryRig> rigs);
