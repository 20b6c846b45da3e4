/*
 * Answers the history's queries from its SQLite file: the rigs, one rig's series, the farm's
 * series and the events. open() has to succeed first, as the queries return nothing while
 * m_statements is null. Each method reads packed blobs or plain rows, unpacks them, trims or
 * averages them to the asked range, and replaces label and rig ids with their texts. Ranges
 * include fromMs and leave out toMs. The methods share one scratch query, so a result must be read
 * to its end before that query is used again.
 */
#include "history/historyreader.h"

#include "history/historycodec.h"
#include "history/historyschema.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace HistoryCodec;

namespace {

// Hours and days are counted from the epoch in UTC; these counts are the keys of the tables, so
// day * 24 is the first hour of a day.
constexpr qint64 HourMs = 3600 * 1000;
constexpr qint64 DayMs = 24 * HourMs;

// Rounds towards minus infinity, where plain division rounds towards zero: -1 divided by HourMs
// gives hour -1, not 0, so times before the epoch do not share a bucket with those after it. by
// must be positive.
qint64 floorDiv(qint64 value, qint64 by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

struct Label {
    QString coin;
    QString unit;
};

} // namespace

// The lookups that repeat for each hour or day are prepared once; query is the scratch statement
// for everything else. All of them belong to one connection and must be destroyed before it is
// closed.
struct HistoryReader::Statements {
    explicit Statements(const QSqlDatabase& db)
        : findRig(db), getSample(db), getOpen(db), getRollup(db), query(db)
    {}
    bool prepare()
    {
        // Forward-only has to be set before a statement is prepared or run; it spares Qt from
        // caching rows, and means the results here can only be walked once with next().
        for (QSqlQuery* q : {&findRig, &getSample, &getOpen, &getRollup, &query})
            q->setForwardOnly(true);
        // SQLite checks table and column names while preparing, so a file without these tables
        // fails here and open() returns false.
        return findRig.prepare(QStringLiteral("SELECT id FROM rigs WHERE identity = ?")) &&
               getSample.prepare(QStringLiteral("SELECT data FROM samples WHERE hour = ? AND rig = ?")) &&
               getOpen.prepare(QStringLiteral("SELECT data FROM open_samples WHERE hour = ? AND rig = ?")) &&
               getRollup.prepare(QStringLiteral("SELECT data FROM rollups WHERE day = ? AND rig = ?"));
    }
    // Runs on the shared query, so call it only once the caller is done with its own result. On
    // failure the map is empty, and points then get an empty coin and unit.
    QHash<quint32, Label> labels()
    {
        QHash<quint32, Label> all;
        if (query.exec(QStringLiteral("SELECT id, coin, unit FROM labels")))
            while (query.next())
                all.insert(query.value(0).toUInt(), {query.value(1).toString(), query.value(2).toString()});
        query.finish();
        return all;
    }
    // The points of one packed row, appended after what is there (a
    // missing row adds nothing).
    void read(QSqlQuery& get, qint64 key, qint64 rig, int stepSeconds, Points& into)
    {
        // Values are bound by position, so the key (hour or day) must come before the rig, as in
        // the SQL of the three statements passed in.
        get.addBindValue(key);
        get.addBindValue(rig);
        if (get.exec() && get.next()) {
            // Decoded into a separate list first, so that a damaged blob adds nothing to into, not
            // even the entries read before the damage was found.
            Points points;
            if (decodePoints(get.value(0).toByteArray(), stepSeconds, points))
                into.insert(into.end(), points.begin(), points.end());
        }
        // Resets the statement for its next use and ends its read, whether or not a row was found.
        get.finish();
    }
    QSqlQuery findRig, getSample, getOpen, getRollup, query;
};

HistoryReader::HistoryReader(const QString& path, const QString& connectionName)
    : m_path(path), m_name(connectionName)
{}

HistoryReader::~HistoryReader()
{
    close();
}

bool HistoryReader::isOpen() const
{
    return m_statements != nullptr;
}

bool HistoryReader::open()
{
    // Reopening starts afresh, as the connection name can stand for only one connection at a time.
    close();
    QSqlDatabase db = HistorySchema::connect(m_name, m_path, true);
    if (!db.isOpen()) {
        // The local handle is dropped before close(), since Qt complains when a connection is
        // removed while a copy of it is still held.
        db = QSqlDatabase();
        close();
        return false;
    }
    HistorySchema::setUp(db, false);
    m_statements = std::make_unique<Statements>(db);
    if (!m_statements->prepare()) {
        db = QSqlDatabase();
        close();
        return false;
    }
    return true;
}

void HistoryReader::close()
{
    // The statements go first because they use the connection. The check after it lets close() run
    // when nothing was opened, as the destructor and open() may do.
    m_statements.reset();
    if (QSqlDatabase::contains(m_name))
        HistorySchema::disconnect(m_name);
}

QList<HistoryRig> HistoryReader::rigs()
{
    QList<HistoryRig> all;
    if (!m_statements)
        return all;
    QSqlQuery& query = m_statements->query;
    if (query.exec(QStringLiteral("SELECT identity, name, last_ms FROM rigs ORDER BY name, identity")))
        while (query.next())
            all.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong()});
    query.finish();
    return all;
}

RigSeries HistoryReader::rigSeries(const QString& identity, qint64 fromMs, qint64 toMs, qint64 nowMs,
                                   int sampleDays)
{
    RigSeries series;
    series.identity = identity;
    // The start of the range alone picks the resolution for all of it. With sampleDays 14, a range
    // starting 15 days ago is hourly to its end, even for today. Values below 1 count as one day.
    const bool fromSamples = fromMs >= nowMs - qint64(std::max(sampleDays, 1)) * DayMs;
    // Set before the early returns, so that an empty series still tells its step.
    series.stepSeconds = fromSamples ? HistorySampleSeconds : HistoryRollupSeconds;
    if (!m_statements || toMs <= fromMs)
        return series;
    Statements& s = *m_statements;
    s.findRig.addBindValue(identity);
    if (!s.findRig.exec() || !s.findRig.next())
        return series;
    const qint64 rig = s.findRig.value(0).toLongLong();
    s.findRig.finish();
    // Without it, a writer could commit between two lookups, for instance moving an hour from
    // open_samples to samples, and that hour would be missed or read twice. Nothing may return
    // before the COMMIT below, or the transaction would stay open.
    s.query.exec(QStringLiteral("BEGIN")); // one snapshot for all the lookups
    Points points;
    // Only the hours the file has anything of: a range from 0 to the end of
    // time is walked quickly.
    qint64 firstHour = floorDiv(fromMs, HourMs);
    // toMs itself is outside the range, so a range ending right on the hour does not touch the
    // next one: 0 to 7200000 covers hours 0 and 1.
    qint64 lastHour = floorDiv(toMs - 1, HourMs);
    // The limits are those of all rigs together. A rollup day counts as its 24 hours, so day 2
    // spans hours 48 to 71. With all three tables empty the query still gives a row, but of nulls,
    // hence the isNull test.
    if (s.query.exec(QStringLiteral(
            "SELECT min(first), max(last) FROM (SELECT min(hour) AS first, max(hour) AS last FROM samples "
            "UNION ALL SELECT min(hour), max(hour) FROM open_samples "
            "UNION ALL SELECT min(day) * 24, max(day) * 24 + 23 FROM rollups)")) &&
        s.query.next() && !s.query.value(0).isNull()) {
        firstHour = std::max(firstHour, s.query.value(0).toLongLong());
        lastHour = std::min(lastHour, s.query.value(1).toLongLong());
    } else {
        lastHour = firstHour - 1; // nothing recorded
    }
    s.query.finish();
    // The samples of hour, closed or still open, as hourly rollups or as they are.
    const auto hourOfSamples = [&](qint64 hour, bool rolled) {
        // An hour can have a closed blob and an open one at once, so both are read and merged.
        Points ofHour;
        s.read(s.getSample, hour, rig, HistorySampleSeconds, ofHour);
        s.read(s.getOpen, hour, rig, HistorySampleSeconds, ofHour);
        // Stable, so that two samples with the same start stay in the order they were read, closed
        // before open.
        std::stable_sort(ofHour.begin(), ofHour.end(),
                         [](const Point& a, const Point& b) { return a.startMs < b.startMs; });
        if (!rolled)
            points.insert(points.end(), ofHour.begin(), ofHour.end());
        else if (!ofHour.empty())
            points.push_back(rollUp(ofHour.data(), ofHour.data() + ofHour.size(), hour * HourMs));
    };
    if (fromSamples) {
        for (qint64 hour = firstHour; hour <= lastHour; ++hour)
            hourOfSamples(hour, false);
    } else {
        // Stays -1 when the meta table has no such entry, so that days from the epoch on are all
        // made from samples.
        qint64 rolledThrough = -1;
        // Days listed here are made from their samples again, even if they lie within the
        // rolled-up stretch.
        std::set<qint64> stale;
        if (s.query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'rolled_through_day'")) &&
            s.query.next())
            rolledThrough = s.query.value(0).toLongLong();
        if (s.query.exec(QStringLiteral("SELECT day FROM stale_days")))
            while (s.query.next())
                stale.insert(s.query.value(0).toLongLong());
        s.query.finish();
        // The hour test is needed because an empty range can still fall inside one day: hours 5 to
        // 4 are both day 0, which would otherwise be visited. Days are read whole, and the hours
        // outside the range are dropped further down.
        for (qint64 day = floorDiv(firstHour, 24); firstHour <= lastHour && day <= floorDiv(lastHour, 24);
             ++day) {
            if (day <= rolledThrough && !stale.count(day)) {
                s.read(s.getRollup, day, rig, HistoryRollupSeconds, points);
            } else {
                // Not rolled up yet (today, or the days since the monitor
                // last ran): made from the samples now.
                for (qint64 hour = day * 24; hour < day * 24 + 24; ++hour)
                    hourOfSamples(hour, true);
            }
        }
    }
    s.query.exec(QStringLiteral("COMMIT"));
    const QHash<quint32, Label> labels = s.labels();
    const qint64 stepMs = qint64(series.stepSeconds) * 1000;
    series.points.reserve(qsizetype(points.size()));
    for (const Point& point : points) {
        // An entry stays if any part of it lies in the range, not just its start: a 300-second
        // sample starting at 0 is kept for fromMs 299999 and dropped for 300000.
        if (point.startMs >= toMs || point.startMs + stepMs <= fromMs)
            continue;
        RigPoint out = toRigPoint(point);
        const Label label = labels.value(point.label);
        out.coin = label.coin;
        out.unit = label.unit;
        series.points.append(std::move(out));
    }
    return series;
}

// Picks a step that fits the range, sums each label's figures per bucket together with their
// weight in minutes, and divides at the end. Buckets without data are left out rather than given
// as zero.
FarmSeries HistoryReader::farmSeries(qint64 fromMs, qint64 toMs)
{
    FarmSeries series;
    if (!m_statements || toMs <= fromMs)
        return series;
    // A started minute counts as a whole one, so 60001 ms is two minutes and a valid range never
    // comes to zero.
    const qint64 minutes = (toMs - fromMs + 59999) / 60000;
    static const int steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720, 1440, 2880, 10080, 43200};
    int stepMinutes = steps[std::size(steps) - 1];
    for (int step : steps) {
        // The finest step that keeps within the limit wins. If the limit were 500, a day of 1440
        // minutes would give 1440, 720, then 288 buckets, so 5 minutes. The limit is per label:
        // two coins may return twice as many points. Ranges too long for every step get the last
        // one.
        if (minutes / step <= MaxFarmPoints) {
            stepMinutes = step;
            break;
        }
    }
    series.stepSeconds = stepMinutes * 60;
    const qint64 stepMs = qint64(stepMinutes) * 60000;
    struct Sum {
        double hashrate = 0, online = 0, alarmed = 0, weight = 0;
    };
    std::map<std::pair<qint64, quint32>, Sum> sums; // (bucket start, label)
    Statements& s = *m_statements;
    QSqlQuery& query = s.query;
    const qint64 firstHour = floorDiv(fromMs, HourMs);
    const qint64 lastHour = floorDiv(toMs - 1, HourMs);
    // Steps from 60 minutes up are whole multiples of an hour, so each hourly mean falls into just
    // one bucket; finer steps need the packed minutes.
    if (stepMinutes < 60) {
        query.prepare(QStringLiteral("SELECT label, data FROM farm WHERE hour >= ? AND hour <= ?"));
        query.addBindValue(firstHour);
        query.addBindValue(lastHour);
        if (query.exec()) {
            Minutes decoded;
            while (query.next()) {
                if (!decodeMinutes(query.value(1).toByteArray(), decoded))
                    continue;
                const quint32 label = query.value(0).toUInt();
                for (const Minute& m : decoded) {
                    // The blobs hold whole hours, so the first and last may contain minutes
                    // outside the range.
                    if (m.startMs < fromMs || m.startMs >= toMs)
                        continue;
                    // Buckets are aligned to the epoch, not to fromMs, so they stay put as the
                    // range moves: with a 5-minute step, 07:13 goes to 07:10. The first bucket may
                    // therefore start before fromMs.
                    Sum& sum = sums[{floorDiv(m.startMs, stepMs) * stepMs, label}];
                    sum.hashrate += m.hashrate;
                    sum.online += m.online;
                    sum.alarmed += m.alarmed;
                    sum.weight += 1;
                }
            }
        }
    } else {
        // Whole hours, from the hourly means, each weighed by its minutes.
        query.prepare(QStringLiteral("SELECT hour, label, hashrate, online, alarmed, minutes FROM farm_hours "
                                     "WHERE hour >= ? AND hour <= ?"));
        query.addBindValue(firstHour);
        query.addBindValue(lastHour);
        if (query.exec()) {
            while (query.next()) {
                const qint64 startMs = query.value(0).toLongLong() * HourMs;
                // An hour recorded only in part counts for less: 60 minutes at 100 and 30 minutes
                // at 40 make (6000 + 1200) / 90 = 80, not 70. Hours at the edges of the range are
                // taken whole.
                const double weight = query.value(5).toDouble();
                Sum& sum = sums[{floorDiv(startMs, stepMs) * stepMs, query.value(1).toUInt()}];
                sum.hashrate += query.value(2).toDouble() * weight;
                sum.online += query.value(3).toDouble() * weight;
                sum.alarmed += query.value(4).toDouble() * weight;
                sum.weight += weight;
            }
        }
    }
    query.finish();
    const QHash<quint32, Label> labels = s.labels();
    // Sorted again by the texts, since sums is ordered by label id; coins of one bucket then come
    // in alphabetical order.
    std::map<std::tuple<qint64, QString, QString>, FarmMinute> ordered;
    for (const auto& [key, sum] : sums) {
        // Rows of zero minutes would lead to a division by zero below.
        if (sum.weight <= 0)
            continue;
        const Label label = labels.value(key.second);
        FarmMinute point;
        point.startMs = key.first;
        point.coin = label.coin;
        point.unit = label.unit;
        point.hashrate = sum.hashrate / sum.weight;
        point.online = int(std::lround(sum.online / sum.weight));
        point.alarmed = int(std::lround(sum.alarmed / sum.weight));
        ordered.emplace(std::make_tuple(key.first, label.coin, label.unit), point);
    }
    series.points.reserve(qsizetype(ordered.size()));
    for (auto& [key, point] : ordered)
        series.points.append(std::move(point));
    return series;
}

// Returns the newest limit events of the range, oldest first. An empty identity means all events,
// including those tied to no rig; an unknown identity gives an empty list.
QList<HistoryEvent> HistoryReader::events(qint64 fromMs, qint64 toMs, const QString& identity, int limit)
{
    QList<HistoryEvent> all;
    if (!m_statements || toMs <= fromMs || limit <= 0)
        return all;
    Statements& s = *m_statements;
    QSqlQuery& query = s.query;
    struct Rig {
        QString identity;
        QString name;
    };
    QHash<qint64, Rig> rigs;
    qint64 onlyRig = -1;
    if (!identity.isEmpty()) {
        query.prepare(QStringLiteral("SELECT id, name FROM rigs WHERE identity = ?"));
        query.addBindValue(identity);
        if (!query.exec() || !query.next())
            return all;
        onlyRig = query.value(0).toLongLong();
        rigs.insert(onlyRig, {identity, query.value(1).toString()});
        query.finish();
        query.prepare(
            QStringLiteral("SELECT time_ms, rig, kind, text FROM events WHERE rig = ? AND time_ms >= ? "
                           "AND time_ms < ? ORDER BY time_ms DESC, id DESC LIMIT ?"));
        // Bound ahead of the range and limit below, which both statements share, because the rig
        // is the first placeholder of this one.
        query.addBindValue(onlyRig);
    } else {
        // Keeps the rig names and the events in one snapshot, so that an event of a rig added in
        // between does not come out nameless. The COMMIT below depends on the same test of
        // identity.
        s.query.exec(QStringLiteral("BEGIN"));
        if (query.exec(QStringLiteral("SELECT id, identity, name FROM rigs")))
            while (query.next())
                rigs.insert(query.value(0).toLongLong(),
                            {query.value(1).toString(), query.value(2).toString()});
        query.prepare(QStringLiteral("SELECT time_ms, rig, kind, text FROM events WHERE time_ms >= ? AND "
                                     "time_ms < ? ORDER BY time_ms DESC, id DESC LIMIT ?"));
    }
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
    query.addBindValue(limit);
    if (query.exec()) {
        while (query.next()) {
            HistoryEvent event;
            event.timeMs = query.value(0).toLongLong();
            const QVariant rig = query.value(1);
            // An event without a rig, stored with a null, keeps an empty identity and name.
            if (!rig.isNull()) {
                const Rig known = rigs.value(rig.toLongLong());
                event.identity = known.identity;
                event.name = known.name;
            }
            const int kind = query.value(2).toInt();
            // A number outside the known kinds is not cast to the enum but shown as Online, with
            // its text unchanged.
            event.kind = kind >= 1 && kind <= HistoryEventKindCount ? HistoryEventKind(kind)
                                                                    : HistoryEventKind::Online;
            event.text = query.value(3).toString();
            all.append(std::move(event));
        }
    }
    query.finish();
    if (identity.isEmpty())
        s.query.exec(QStringLiteral("COMMIT"));
    // The SQL sorts newest first so that LIMIT cuts off the oldest; turning the list round
    // restores time order, and events of the same millisecond end up in order of id.
    std::reverse(all.begin(), all.end());
    return all;
}
