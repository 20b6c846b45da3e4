/*
 * Reads a rig's or the whole farm's rows from the history store and turns them into CSV or JSON
 * text. run() fetches the data and hands it to rigText or farmText, which flatten points and
 * events into a single list of rows keyed by column name. render then sorts that list and writes
 * it out in either format, so the two share their order and columns. Failures come back as an
 * Outcome with exit code 1 and a message.
 */
#include "history/historyexport.h"

#include "history/historyexporttexts.h"
#include "history/historystore.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace HistoryExport {

namespace {

// One output row: its time, then its fields by column name.
struct Row {
    qint64 ms = 0;
    int order = 0; // rows before events at the same time
    QJsonObject fields;
};

// JSON has no NaN or infinity, so a figure that is not finite becomes null, which csvField in turn
// writes as an empty field.
QJsonValue number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// Keeps one entry per GPU even where the reading is not finite, so positions still match the GPUs:
// 61, NaN, 58 gives [61,null,58], and "61;;58" in CSV.
QJsonValue temps(const QList<float>& gpuTemps)
{
    QJsonArray array;
    for (const float t : gpuTemps)
        array.append(number(double(t)));
    return array;
}

QString csvField(const QJsonValue& value)
{
    QString text;
    switch (value.type()) {
    // Undefined is what a row gives for a column it has no field for, such as the hashrate of an
    // event; it must still take its place between the commas.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QString();
    case QJsonValue::Double:
        // Twelve significant digits keep counts up to 999999999999 in plain notation; a larger one
        // would switch to an exponent.
        text = QString::number(value.toDouble(), 'g', 12);
        break;
    case QJsonValue::Array: {
        // A list inside one field: the GPUs' temperatures, ";" between them.
        QStringList parts;
        for (const QJsonValue& item : value.toArray())
            parts.append(csvField(item));
        text = parts.join(u';');
        break;
    }
    default:
        text = value.toVariant().toString();
    }
    // A field holding a separator, quote or line break is wrapped in quotes with inner quotes
    // doubled: a"b,c becomes "a""b,c". Without this, an event text with a comma would shift the
    // columns after it.
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
    return text;
}

QByteArray render(QList<Row> rows, const QStringList& columns, Format format)
{
    // The sort has to be stable: rows equal in both time and order keep the sequence in which the
    // caller appended them.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.ms != b.ms ? a.ms < b.ms : a.order < b.order;
    });
    if (format == Format::Json) {
        QJsonArray array;
        for (Row& row : rows) {
            QJsonObject object{{u"time"_s, timeText(row.ms)}};
            for (const QString& column : columns) {
                // A column the row never set is left out of the object, while one set to null is
                // written as null, so a reader can tell "does not apply" from "no reading".
                if (row.fields.contains(column))
                    object.insert(column, row.fields.value(column));
            }
            array.append(object);
        }
        return QJsonDocument(array).toJson(QJsonDocument::Indented);
    }
    QString text = u"time,"_s + columns.join(u',') + u'\n';
    for (const Row& row : std::as_const(rows)) {
        QStringList fields{timeText(row.ms)};
        for (const QString& column : columns)
            fields.append(csvField(row.fields.value(column)));
        text += fields.join(u',') + u'\n';
    }
    return text.toUtf8();
}

// The field names here must match entries of both RigColumns and FarmColumns, because render
// writes only the columns it is given and drops others silently.
Row eventRow(const HistoryEvent& e)
{
    return {e.timeMs,
            1,
            {{u"type"_s, u"event"_s},
             {u"identity"_s, e.identity},
             {u"name"_s, e.name},
             {u"event"_s, kindName(e.kind)},
             {u"text"_s, e.text}}};
}

// The CSV header and the order of its fields; a field added to a row in rigText stays invisible
// until it is named here too.
const QStringList RigColumns{u"type"_s,       u"identity"_s, u"name"_s,     u"coin"_s,
                             u"unit"_s,       u"hashrate"_s, u"temp_max"_s, u"temp_mean"_s,
                             u"gpu_temps"_s,  u"accepted"_s, u"rejected"_s, u"online_seconds"_s,
                             u"latency_ms"_s, u"event"_s,    u"text"_s};
const QStringList FarmColumns{u"type"_s,    u"coin"_s,     u"unit"_s, u"hashrate"_s, u"online"_s,
                              u"alarmed"_s, u"identity"_s, u"name"_s, u"event"_s,    u"text"_s};

// Blocks until the store has answered, and rethrows an exception kept in the future, which is how
// a failed query reaches the catch in run().
template <typename T> T resultOf(QFuture<T> future)
{
    return future.result();
}

} // namespace

QString timeText(qint64 utcMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs);
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so the split into hours and minutes works on the absolute
    // offset: -12600 seconds is 210 minutes, giving "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(u"yyyy-MM-ddTHH:mm:ss"_s) + (offset < 0 ? u'-' : u'+') +
           u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString kindName(HistoryEventKind kind)
{
    // With no default case, a compiler can warn when a new kind lacks a name; a value outside the
    // enum falls through to an empty string.
    switch (kind) {
    case HistoryEventKind::Online:
        return u"online"_s;
    case HistoryEventKind::Offline:
        return u"offline"_s;
    case HistoryEventKind::Silent:
        return u"silent"_s;
    case HistoryEventKind::Recovered:
        return u"recovered"_s;
    case HistoryEventKind::TemperatureStart:
        return u"temperature_start"_s;
    case HistoryEventKind::TemperatureEnd:
        return u"temperature_end"_s;
    case HistoryEventKind::HashrateStart:
        return u"hashrate_start"_s;
    case HistoryEventKind::HashrateEnd:
        return u"hashrate_end"_s;
    case HistoryEventKind::Command:
        return u"command"_s;
    case HistoryEventKind::Update:
        return u"update"_s;
    }
    return QString();
}

QByteArray rigText(const QList<RigRows>& rigs, Format format)
{
    // The points and events of all the rigs go into one list, so rigs that share a name come out
    // interleaved by time and are told apart by the identity column.
    QList<Row> all;
    for (const RigRows& r : rigs) {
        // The step of the series decides the type for all its points, as one series holds either
        // samples or rollups, not a mix.
        const QString type = r.series.stepSeconds >= HistoryRollupSeconds ? u"hourly"_s : u"sample"_s;
        for (const RigPoint& p : r.series.points) {
            all.append({p.startMs,
                        0,
                        {{u"type"_s, type},
                         {u"identity"_s, r.rig.identity},
                         {u"name"_s, r.rig.name},
                         {u"coin"_s, p.coin},
                         {u"unit"_s, p.unit},
                         {u"hashrate"_s, number(p.hashrate)},
                         {u"temp_max"_s, number(p.tempMax)},
                         {u"temp_mean"_s, number(p.tempMean)},
                         {u"gpu_temps"_s, temps(p.gpuTemps)},
                         {u"accepted"_s, double(p.accepted)},
                         {u"rejected"_s, double(p.rejected)},
                         {u"online_seconds"_s, p.onlineSeconds},
                         {u"latency_ms"_s, number(p.latencyMs)}}});
        }
        for (const HistoryEvent& e : r.events)
            all.append(eventRow(e));
    }
    return render(all, RigColumns, format);
}

QByteArray farmText(const FarmSeries& farm, const QList<HistoryEvent>& events, Format format)
{
    // Each coin has its own row per time step, so several rows may carry the same time; events
    // follow them.
    QList<Row> all;
    for (const FarmMinute& m : farm.points) {
        all.append({m.startMs,
                    0,
                    {{u"type"_s, u"farm"_s},
                     {u"coin"_s, m.coin},
                     {u"unit"_s, m.unit},
                     {u"hashrate"_s, number(m.hashrate)},
                     {u"online"_s, m.online},
                     {u"alarmed"_s, m.alarmed}}});
    }
    for (const HistoryEvent& e : events)
        all.append(eventRow(e));
    return render(all, FarmColumns, format);
}

Outcome run(const QString& folder, const QString& target, qint64 sinceSeconds, Format format, qint64 nowMs)
{
    HistoryStore store(folder, HistoryStore::Mode::ReadOnly);
    if (!store.open())
        return {1, {}, HistoryExportTexts::NoHistory.arg(QDir::toNativeSeparators(store.path()))};
    const qint64 from = nowMs - sinceSeconds * 1000;
    // HistoryReader leaves out the upper bound of a range, so one millisecond is added to include
    // an entry stamped exactly nowMs.
    const qint64 to = nowMs + 1;
    try {
        // Tested before any rig is looked up, so a rig whose name is "farm" can only be reached by
        // its identity.
        if (target == u"farm") {
            const FarmSeries farm = resultOf(store.farmSeries(from, to));
            return {0, farmText(farm, resultOf(store.events(from, to)), format), {}};
        }
        QList<RigRows> rows;
        const QList<HistoryRig> rigs = resultOf(store.rigs());
        for (const HistoryRig& rig : rigs) {
            if (rig.identity != target && rig.name != target)
                continue;
            // A matching rig is added even when it has no points or events in the range; the
            // output is then just the CSV header or an empty array, not the error for an unknown
            // rig.
            rows.append({rig, resultOf(store.rigSeries(rig.identity, from, to)),
                         resultOf(store.events(from, to, rig.identity))});
        }
        if (rows.isEmpty())
            return {1, {}, HistoryExportTexts::NoSuchRig.arg(target)};
        return {0, rigText(rows, format), {}};
    } catch (const std::exception& e) {
        return {1, {}, HistoryExportTexts::QueryFailed.arg(QString::fromLocal8Bit(e.what()))};
    }
}

} // namespace HistoryExport
