/*
 * Turns stored history into what is shown or exported: time spans, chart lines, CSV text, event
 * groups and rig labels. farmLines() and rigLines() gather points by line name or GPU, and
 * splitAtGaps() cuts each line where data is missing. linesCsv() then joins the finished lines
 * again by time. The functions keep no state between calls, and times stay in UTC milliseconds
 * until they are written as text.
 */
#include "history/historyview.h"

#include "history/historywindowtexts.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace T = HistoryWindowTexts;

namespace {

constexpr qint64 MinuteMs = 60'000;
constexpr qint64 HourMs = 60 * MinuteMs;
constexpr qint64 DayMs = 24 * HourMs;

// A cell of the CSV: quoted when it holds a separator, a quote or a line break.
QString csvCell(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Quotes inside are doubled and the whole is wrapped: rig "A",1 becomes "rig ""A"",1".
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// QDateTime converts to local time here, so the file shows the time zone of the computer that
// writes it.
QString csvTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(T::CsvTimeFormat);
}

// This is also the key of the line, so a coin whose unit changed gets two lines and figures in
// different units are never joined.
QString hashrateName(const QString& coin, const QString& unit)
{
    const QString name = coin.isEmpty() ? T::NoCoin : coin;
    return unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + u')';
}

// Lines by key, in the order of their keys, each made of (time, value) points.
struct LineBuilder {
    // The builders below are filled by position, so the order of these members matters.
    HistoryChart chart;
    int decimals;
    qint64 stepMs;

    std::map<QString, QList<QPointF>> points;

    void add(const QString& name, qint64 ms, double value)
    {
        // Checked before points[name] is touched, so a line with no finite value is not created at
        // all. A skipped value leaves a gap for splitAtGaps() to find.
        if (std::isfinite(value))
            points[name].append(QPointF(double(ms), value));
    }
    void append(QList<HistoryLine>& out) const
    {
        for (const auto& [name, list] : points)
            out.append({chart, name, decimals, splitAtGaps(list, stepMs)});
    }
};

} // namespace

QString historyRangeName(HistoryRange range)
{
    switch (range) {
    case HistoryRange::Hours6:
        return T::Range6h;
    case HistoryRange::Hours24:
        return T::Range24h;
    case HistoryRange::Days7:
        return T::Range7d;
    case HistoryRange::Days30:
        return T::Range30d;
    case HistoryRange::Days180:
        return T::Range180d;
    case HistoryRange::Custom:
        return T::RangeCustom;
    }
    return {};
}

HistorySpan historySpan(HistoryRange range, qint64 nowMs, HistorySpan custom)
{
    qint64 length = 0;
    switch (range) {
    case HistoryRange::Hours6:
        length = 6 * HourMs;
        break;
    case HistoryRange::Hours24:
        length = DayMs;
        break;
    case HistoryRange::Days7:
        length = 7 * DayMs;
        break;
    case HistoryRange::Days30:
        length = 30 * DayMs;
        break;
    case HistoryRange::Days180:
        length = 180 * DayMs;
        break;
    case HistoryRange::Custom: {
        HistorySpan span = custom;
        // The ends may come in either order, and equal ends would give an empty span: from 600,000
        // to 600,000 becomes 600,000 to 660,000.
        if (span.toMs < span.fromMs)
            std::swap(span.fromMs, span.toMs);
        span.toMs = std::max(span.toMs, span.fromMs + MinuteMs);
        return span;
    }
    }
    // The minute running now belongs in the span: its end is the next minute.
    const qint64 end = (nowMs / MinuteMs + 1) * MinuteMs;
    // At nowMs 90,000 the division gives 1, so the end is 120,000. Exactly on a minute, at
    // 120,000, it is 180,000.
    return {end - length, end};
}

// Both bounds are inclusive. Of the fixed ranges, 6 and 24 hours show the time alone, 7 days adds
// month and day, and 30 and 180 days show just the date.
QString historyTimeFormat(qint64 spanMs)
{
    if (spanMs <= 2 * DayMs)
        return QStringLiteral("HH:mm");
    if (spanMs <= 14 * DayMs)
        return QStringLiteral("MM-dd HH:mm");
    return QStringLiteral("yyyy-MM-dd");
}

int HistoryLine::pointCount() const
{
    int count = 0;
    for (const QList<QPointF>& segment : segments)
        count += int(segment.size());
    return count;
}

QList<QList<QPointF>> splitAtGaps(QList<QPointF> points, qint64 stepMs)
{
    // The store orders by time; a clock that jumped back may still leave
    // rows out of order, and the chart must not draw back and forth.
    std::stable_sort(points.begin(), points.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    const double step = double(std::max<qint64>(stepMs, 1));
    QList<QList<QPointF>> segments;
    for (const QPointF& point : std::as_const(points)) {
        // A distance of exactly one step still joins. With a step of 300,000, points at 0, 300,000
        // and 900,000 give two segments, the last point standing alone. Points of equal time stay
        // together in the order they came.
        if (segments.isEmpty() || point.x() - segments.last().last().x() > step)
            segments.append(QList<QPointF>());
        segments.last().append(point);
    }
    return segments;
}

QList<HistoryLine> farmLines(const FarmSeries& series)
{
    const qint64 step = qint64(series.stepSeconds) * 1000;
    LineBuilder hashrate{HistoryChart::Hashrate, 2, step, {}};
    LineBuilder rigs{HistoryChart::Rigs, 0, step, {}};
    for (const FarmMinute& minute : series.points) {
        // The row with an empty coin carries the counts for the whole farm and no hashrate; from
        // the rows of a coin only the hashrate is drawn.
        if (minute.coin.isEmpty()) {
            rigs.add(T::RigsOnline, minute.startMs, minute.online);
            rigs.add(T::RigsAlarmed, minute.startMs, minute.alarmed);
        } else {
            hashrate.add(hashrateName(minute.coin, minute.unit), minute.startMs, minute.hashrate);
        }
    }
    QList<HistoryLine> out;
    hashrate.append(out);
    // Online first, then alarmed, whatever their names sort as.
    for (const QString& name : {T::RigsOnline, T::RigsAlarmed}) {
        // Looked up with find() so that a series without farm-wide rows gives no empty line.
        const auto found = rigs.points.find(name);
        if (found != rigs.points.end())
            out.append({HistoryChart::Rigs, name, 0, splitAtGaps(found->second, step)});
    }
    return out;
}

QList<HistoryLine> rigLines(const RigSeries& series)
{
    const qint64 step = qint64(series.stepSeconds) * 1000;
    LineBuilder hashrate{HistoryChart::Hashrate, 2, step, {}};
    // GPUs by number, not by the text of their names (GPU10 after GPU9).
    std::map<int, QList<QPointF>> gpus;
    // The highest temperature of each interval, drawn only when no GPU sent a temperature of its
    // own anywhere in the series.
    QList<QPointF> hottest;
    QList<QPointF> rejected;
    for (const RigPoint& point : series.points) {
        hashrate.add(hashrateName(point.coin, point.unit), point.startMs, point.hashrate);
        for (int gpu = 0; gpu < point.gpuTemps.size(); ++gpu) {
            // The index is the GPU's number, so a GPU without a value is skipped and those after
            // it keep their numbers.
            if (std::isfinite(point.gpuTemps[gpu]))
                gpus[gpu].append(QPointF(double(point.startMs), point.gpuTemps[gpu]));
        }
        if (std::isfinite(point.tempMax))
            hottest.append(QPointF(double(point.startMs), point.tempMax));
        // An interval without shares rejected none.
        const qint64 shares = point.accepted + point.rejected;
        // In percent of all shares: 97 accepted and 3 rejected give 3.0. The check also avoids a
        // division by zero.
        rejected.append(QPointF(double(point.startMs),
                                shares > 0 ? 100.0 * double(point.rejected) / double(shares) : 0.0));
    }
    QList<HistoryLine> out;
    hashrate.append(out);
    for (const auto& [gpu, points] : gpus)
        out.append({HistoryChart::Temperature, T::GpuTemperature.arg(gpu), 0, splitAtGaps(points, step)});
    if (gpus.empty() && !hottest.isEmpty())
        out.append({HistoryChart::Temperature, T::MaxTemperature, 0, splitAtGaps(hottest, step)});
    if (!rejected.isEmpty())
        out.append({HistoryChart::Rejected, T::RejectedRate, 2, splitAtGaps(rejected, step)});
    return out;
}

QString formatHistoryValue(double value, int decimals)
{
    // Writes a decimal point whatever the locale, so linesCsv() can put the number between commas
    // unquoted: 3.14159 with 2 decimals is 3.14.
    return QString::number(value, 'f', decimals);
}

// One row for each time that occurs in any line, one column per line. If A has points at 0 and
// 300,000 and B only at 300,000, the first row ends in an empty cell.
QString linesCsv(const QList<HistoryLine>& lines)
{
    // time -> column -> value
    std::map<qint64, QHash<int, double>> rows;
    for (int column = 0; column < lines.size(); ++column) {
        for (const QList<QPointF>& segment : lines[column].segments) {
            // The segments are flattened again here. If one line has two points at the same
            // millisecond, the later one replaces the earlier.
            for (const QPointF& point : segment)
                rows[qint64(point.x())].insert(column, point.y());
        }
    }
    QString csv = T::ColumnTime;
    for (const HistoryLine& line : lines)
        csv += u',' + csvCell(line.name);
    csv += QStringLiteral("\r\n");
    // The map is ordered by its key, so the rows come out in time order whatever the order of the
    // lines.
    for (const auto& [ms, values] : rows) {
        csv += csvTime(ms);
        for (int column = 0; column < lines.size(); ++column) {
            csv += u',';
            const auto found = values.constFind(column);
            if (found != values.cend())
                csv += formatHistoryValue(*found, lines[column].decimals);
        }
        csv += QStringLiteral("\r\n");
    }
    return csv;
}

QString eventsCsv(const QList<HistoryEvent>& events)
{
    // The headings are joined without csvCell(), so their texts must hold no comma, quote or line
    // break.
    QString csv = T::ColumnTime + u',' + T::ColumnRig + u',' + T::ColumnKind + u',' + T::ColumnText +
                  QStringLiteral("\r\n");
    for (const HistoryEvent& event : events) {
        csv += csvTime(event.timeMs) + u',' + csvCell(historyEventRig(event)) + u',' +
               csvCell(T::kindName(event.kind)) + u',' + csvCell(event.text) + QStringLiteral("\r\n");
    }
    return csv;
}

QString historyEventGroupName(HistoryEventGroup group)
{
    // A new group needs its case here; a value without one gets an empty name.
    switch (group) {
    case HistoryEventGroup::All:
        return T::AllKinds;
    case HistoryEventGroup::Connection:
        return T::GroupConnection;
    case HistoryEventGroup::Silence:
        return T::GroupSilence;
    case HistoryEventGroup::Temperature:
        return T::GroupTemperature;
    case HistoryEventGroup::Hashrate:
        return T::GroupHashrate;
    case HistoryEventGroup::Command:
        return T::GroupCommand;
    case HistoryEventGroup::Update:
        return T::GroupUpdate;
    }
    return {};
}

HistoryEventGroup historyEventGroup(HistoryEventKind kind)
{
    switch (kind) {
    case HistoryEventKind::Online:
    case HistoryEventKind::Offline:
        return HistoryEventGroup::Connection;
    case HistoryEventKind::Silent:
    case HistoryEventKind::Recovered:
        return HistoryEventGroup::Silence;
    case HistoryEventKind::TemperatureStart:
    case HistoryEventKind::TemperatureEnd:
        return HistoryEventGroup::Temperature;
    case HistoryEventKind::HashrateStart:
    case HistoryEventKind::HashrateEnd:
        return HistoryEventGroup::Hashrate;
    case HistoryEventKind::Command:
        return HistoryEventGroup::Command;
    case HistoryEventKind::Update:
        return HistoryEventGroup::Update;
    }
    // A number outside the enum ends up here. filterEvents() then shows such an event under All
    // and under no other group.
    return HistoryEventGroup::All;
}

QList<HistoryEvent> filterEvents(const QList<HistoryEvent>& events, HistoryEventGroup group)
{
    if (group == HistoryEventGroup::All)
        return events;
    QList<HistoryEvent> out;
    for (const HistoryEvent& event : events) {
        if (historyEventGroup(event.kind) == group)
            out.append(event);
    }
    return out;
}

QString historyEventRig(const HistoryEvent& event)
{
    // Tested before the name, so an event without an identity counts as farm-wide even if it has a
    // name.
    if (event.identity.isEmpty())
        return T::FarmWide;
    return event.name.isEmpty() ? event.identity : event.name;
}

QList<HistoryRigChoice> historyRigChoices(QList<HistoryRig> rigs)
{
    std::sort(rigs.begin(), rigs.end(), [](const HistoryRig& a, const HistoryRig& b) {
        const int byName = QString::localeAwareCompare(a.name, b.name);
        // Rigs of the same name are ordered by identity, because std::sort does not keep the order
        // of equal elements and the list could otherwise change between calls.
        return byName != 0 ? byName < 0 : a.identity < b.identity;
    });
    QHash<QString, int> named;
    // Counted over the whole list first, since the label of the first rig of a name depends on
    // whether another follows.
    for (const HistoryRig& rig : std::as_const(rigs))
        ++named[rig.name];
    QList<HistoryRigChoice> out;
    for (const HistoryRig& rig : std::as_const(rigs)) {
        QString label = rig.name.isEmpty() ? rig.identity : rig.name;
        // Two rigs named A with the identities x and y become A（x） and A（y）, while a name used
        // once stays as it is. A rig without a name already shows its identity.
        if (!rig.name.isEmpty() && named.value(rig.name) > 1)
            label += QStringLiteral("（") + rig.identity + QStringLiteral("）");
        out.append({rig.identity, label});
    }
    return out;
}
