// The history store at full retention: generates what a farm of N rigs
// leaves behind with the default retention, written at full speed through
// the real schema, then measures the queries the charts make and what
// recording costs per 5-minute interval.
//
//   bench_history [--rigs N] [--dir FOLDER] [--keep]     default 10000 rigs
//
// Older than the samples' 7 days (hourly rollups for 180 days, farm minutes
// for 2 years, events for 1 year) goes straight through the store's writer
// (months of 5-minute samples would take hours); the last 7 days go through
// HistoryStore::record(), one batch per 5 minutes, as the monitor records
// them, rolled up by the store itself at each day's end.

#include "history/historycodec.h"
#include "history/historystore.h"
#include "history/historywriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr qint64 MinuteMs = 60 * 1000;
constexpr qint64 HourMs = 60 * MinuteMs;
constexpr qint64 DayMs = 24 * HourMs;
// At 10,000 rigs this makes 5,000 events a day. Both generating loops below derive their event
// rate from it.
constexpr double EventsPerRigPerDay = 0.5;
const QString Coins[] = {QStringLiteral("ETC"), QStringLiteral("RVN"), QStringLiteral("ERG")};

// The fixed character of one rig. figures() adds noise to it for each step, so a rig's series
// stays around the same level over the whole history.
struct Rig {
    QString identity;
    QString name;
    // Index into Coins, and into the label ids and farm totals, which keep the same order.
    int coin;
    double hashrate; // its usual figure
    std::vector<float> gpuBase;
    int latency;
};

// Draws from the caller's generator, so a fixed seed gives the same rigs on each run. Identities
// come from the index alone and are therefore unique.
std::vector<Rig> makeRigs(int n, QRandomGenerator& random)
{
    std::vector<Rig> rigs;
    rigs.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Rig rig;
        rig.identity = QStringLiteral("pcid:%1").arg(i, 16, 16, QLatin1Char('0'));
        rig.name = QStringLiteral("矿机-%1").arg(i, 5, 10, QLatin1Char('0'));
        // Picks 0 to 5 give the first coin, 6 to 8 the second and 9 the third: about 60, 30 and 10
        // % of the rigs.
        const int pick = int(random.bounded(10));
        rig.coin = pick < 6 ? 0 : pick < 9 ? 1 : 2;
        const int gpus = 6 + 2 * (i % 3); // 6, 8 or 10 GPUs, 8 on average
        // 25 to just under 35 MH/s per GPU, so a rig with 8 GPUs lands between 200 and 280.
        rig.hashrate = gpus * (25 + random.bounded(10.0));
        for (int g = 0; g < gpus; ++g)
            rig.gpuBase.push_back(float(55 + random.bounded(15.0)));
        rig.latency = 30 + int(random.bounded(120));
        rigs.push_back(std::move(rig));
    }
    return rigs;
}

// Uniform from -spread up to, but not including, +spread.
double noise(QRandomGenerator& random, double spread)
{
    return (random.generateDouble() * 2 - 1) * spread;
}

// A rig's figures over one step (5 minutes or an hour): noisy around its
// usual ones, warmer in the afternoon, now and then partly offline.
RigSample figures(const Rig& rig, qint64 startMs, int stepSeconds, QRandomGenerator& random)
{
    RigSample s;
    s.identity = rig.identity;
    s.name = rig.name;
    s.startMs = startMs;
    s.coin = Coins[rig.coin];
    s.unit = QStringLiteral("MH/s");
    // One step in a hundred is a dip: half the hashrate, and below half the online seconds.
    const bool dip = random.bounded(100) == 0;
    s.hashrate = rig.hashrate * (1 + noise(random, 0.02)) * (dip ? 0.5 : 1);
    // One sine wave per UTC day: +3 degrees at 06:00 UTC, -3 at 18:00 and nothing at midnight or
    // noon. All GPUs of the rig shift together, and each then gets its own noise.
    const double warm = 3 * std::sin(double(startMs % DayMs) / DayMs * 2 * M_PI);
    double sum = 0;
    double max = 0;
    for (float base : rig.gpuBase) {
        const float t = float(base + warm + noise(random, 1.5));
        s.gpuTemps.append(t);
        sum += t;
        max = std::max(max, double(t));
    }
    // The maximum is kept as whole degrees, the mean with its fraction. makeRigs() gives a rig at
    // least 6 GPUs, so the division is never by zero.
    s.tempMax = std::round(max);
    s.tempMean = sum / rig.gpuBase.size();
    // One share a minute for every 30 MH/s: 240 MH/s over 300 s gives 40, and the noise moves that
    // by up to 2 * sqrt(40), about 12.6. Even the smallest rig, at 150 MH/s, expects 25 in five
    // minutes, so the count cannot turn negative.
    const double shares = rig.hashrate / 30.0 * stepSeconds / 60;
    s.accepted = qint64(shares + noise(random, std::sqrt(shares) * 2));
    s.rejected = random.bounded(20) == 0 ? 1 : 0;
    s.onlineSeconds = dip ? stepSeconds / 2 : stepSeconds;
    s.latencyMs = rig.latency + noise(random, 10);
    return s;
}

// The kind is drawn afresh for each event, so starts and ends do not pair up. That suffices for
// measuring size and speed, but the events tell no consistent story.
HistoryEvent event(const Rig& rig, qint64 timeMs, QRandomGenerator& random)
{
    static const HistoryEventKind kinds[] = {
        HistoryEventKind::Offline,        HistoryEventKind::Online,        HistoryEventKind::TemperatureStart,
        HistoryEventKind::TemperatureEnd, HistoryEventKind::HashrateStart, HistoryEventKind::HashrateEnd,
        HistoryEventKind::Silent,         HistoryEventKind::Recovered};
    // The bound must equal the number of entries in kinds.
    const HistoryEventKind kind = kinds[random.bounded(8)];
    QString text;
    switch (kind) {
    case HistoryEventKind::TemperatureStart:
        text = QStringLiteral("%1 温度告警：GPU%2 温度 %3℃，超过 80℃")
                   .arg(rig.name)
                   .arg(random.bounded(8))
                   .arg(80 + random.bounded(10));
        break;
    case HistoryEventKind::HashrateStart:
        text = QStringLiteral("%1 算力告警：%2 MH/s，低于 %3 MH/s")
                   .arg(rig.name)
                   .arg(rig.hashrate / 2, 0, 'f', 2)
                   .arg(rig.hashrate * 0.8, 0, 'f', 0);
        break;
    default:
        text = QStringLiteral("%1 %2").arg(rig.name,
                                           kind == HistoryEventKind::Offline  ? QStringLiteral("断线")
                                           : kind == HistoryEventKind::Online ? QStringLiteral("上线")
                                                                              : QStringLiteral("状态变化"));
    }
    return {timeMs, rig.identity, rig.name, kind, text};
}

// The farm's minute: per coin, and "" for online/alarmed.
void farmMinute(const std::vector<Rig>& rigs, qint64 startMs, QRandomGenerator& random,
                QList<FarmMinute>& out)
{
    double total[3] = {0, 0, 0};
    int online[3] = {0, 0, 0};
    // Looks at roughly a hundred rigs instead of all, because this runs for every minute of the
    // farm's history. 10,000 rigs give a stride of 100; below 200 rigs the stride is 1 and every
    // rig counts.
    for (size_t i = 0; i < rigs.size(); i += std::max<size_t>(1, rigs.size() / 100)) {
        total[rigs[i].coin] += rigs[i].hashrate;
        ++online[rigs[i].coin];
    }
    // Scales the sampled rigs up to the whole farm: 100 looked at out of 10,000 gives 100. The
    // max() avoids dividing by zero when there are no rigs.
    const double scale = double(rigs.size()) / std::max(1, online[0] + online[1] + online[2]);
    int all = 0;
    for (int c = 0; c < 3; ++c) {
        // Truncated per coin, so the sum can fall slightly short of the farm: 350 rigs sampled as
        // 70, 35 and 12 give 209 + 104 + 35 = 348.
        const int n = int(online[c] * scale);
        all += n;
        out.append(
            {startMs, Coins[c], QStringLiteral("MH/s"), total[c] * scale * (1 + noise(random, 0.01)), n, 0});
    }
    // The row without a coin carries no hashrate, just the online total and a random alarmed count
    // from 0 to a fiftieth of the rigs. The + 1 keeps the bound above zero for farms under 50
    // rigs.
    out.append({startMs, QString(), QString(), 0, all, int(random.bounded(qint64(rigs.size() / 50 + 1)))});
}

// User plus system time of the whole process, all threads included, so work done on the store's
// own thread is counted as well.
double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The median wall time of runs; cpuMs gets the median CPU time of the
// process meanwhile (the caller only waits): on a shared machine the wall
// time includes waiting for a core.
double lastCpuMs = 0;
// Needs at least one run. The callback must wait for its query to finish, otherwise just the
// hand-over is timed. Each call overwrites lastCpuMs, so print it before the next measurement.
template <typename F> double medianMs(int runs, F run)
{
    std::vector<double> times;
    std::vector<double> cpus;
    for (int i = 0; i < runs; ++i) {
        const double cpu = cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        run(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
        cpus.push_back((cpuSeconds() - cpu) * 1000);
    }
    // Sorted independently, so the two medians may come from different runs. With an odd number of
    // runs each is the true middle value.
    std::sort(times.begin(), times.end());
    std::sort(cpus.begin(), cpus.end());
    lastCpuMs = cpus[cpus.size() / 2];
    return times[times.size() / 2];
}

// The fallback ends in a line break as the real file does, because the first printf() that uses it
// adds none.
QByteArray readLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?\n");
}

// QFileInfo gives 0 for a file that does not exist, so an absent -wal file prints as 0.0 MiB.
qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// Opens its own read-only connection under the given name, because the store still has the
// database open at this point. The name must not be in use by another connection, since
// addDatabase() would replace that one.
void printSizes(const QString& path, const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (db.open()) {
        QSqlQuery query(db);
        // dbstat exists only when SQLite was built with it, hence the fallback message. It has one
        // row per page, so count(*) is the number of pages of each table or index.
        if (query.exec(
                QStringLiteral("SELECT name, sum(pgsize), sum(payload), count(*) FROM dbstat GROUP BY name "
                               "ORDER BY 2 DESC"))) {
            while (query.next())
                std::printf("    %-14s %9.1f MiB  (payload %7.1f MiB, %lld pages)\n",
                            query.value(0).toString().toUtf8().constData(),
                            query.value(1).toDouble() / 1048576, query.value(2).toDouble() / 1048576,
                            query.value(3).toLongLong());
        } else {
            std::printf("    (dbstat not available: %s)\n", query.lastError().text().toUtf8().constData());
        }
        // Free pages are counted as 8 KiB each, so 128 of them make 1 MiB. The figure depends on
        // the database using that page size.
        if (query.exec(QStringLiteral("PRAGMA freelist_count")) && query.next())
            std::printf("    free pages     %9.1f MiB\n", query.value(0).toDouble() * 8192 / 1048576);
    }
    // The handle has to let go of the connection before removeDatabase(), or Qt warns that it is
    // still in use. The query is already gone with its block.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rigCount = 10000;
    QString folder =
        QDir::temp().filePath(QStringLiteral("bench_history-%1").arg(QCoreApplication::applicationPid()));
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that needs a value is ignored when it is the last argument.
        if (args[i] == QLatin1String("--rigs") && i + 1 < args.size())
            rigCount = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
    }
    // Starts from an empty folder, so rows kept from an earlier run do not distort the sizes. This
    // applies to a folder given with --dir too: whatever it held is deleted.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Removes the folder (over a GiB at 10,000 rigs) after the store is gone.
    struct Cleanup {
        QString folder;
        bool keep;
        ~Cleanup()
        {
            // Runs on the early returns as well. The object must stay declared above the writer
            // and the store, because locals are destroyed in reverse order and the database should
            // be closed first.
            if (!keep)
                QDir(folder).removeRecursively();
        }
    } cleanup{folder, keep};
    const QString path = QDir(folder).filePath(HistoryStore::fileName());
    QRandomGenerator random(42);
    const std::vector<Rig> rigs = makeRigs(rigCount, random);
    const HistoryRetention retention; // the defaults
    // Rounded down to a 5-minute boundary, 12:03:20 to 12:00:00, so that sample times fall on
    // whole intervals.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / (5 * MinuteMs) * (5 * MinuteMs);
    // Days are numbered in UTC since the epoch, so a day starts at day * DayMs.
    const qint64 today = now / DayMs;
    // The samples' days begin here; before them only rollups (and a day more
    // than retention keeps, for the pruning pass to delete).
    const qint64 samplesFrom = now - qint64(retention.sampleDays) * DayMs - HourMs;
    std::printf("load average now: %s", readLoad().constData());
    std::printf("history at full retention for %d rigs (6/8/10 GPUs, 3 coins), %.1f events per rig per day\n",
                rigCount, EventsPerRigPerDay);
    std::printf("folder %s\n", qPrintable(folder));

    QElapsedTimer total;
    total.start();
    {
        // The old part, straight through the store's writer.
        HistoryWriter writer(path, QStringLiteral("bench-writer"));
        // The writer lives in this block alone, so it is destroyed before the store opens the same
        // database further down.
        const HistoryWriter::Opened opened = writer.open();
        if (!opened.ok) {
            std::printf("cannot open: %s\n", qPrintable(opened.failure));
            return 1;
        }
        // Parallel to rigs: ids[r] belongs to rigs[r]. In the same way labels follows Coins, which
        // lets a rig's coin index pick its label.
        std::vector<qint64> ids;
        for (const Rig& rig : rigs)
            ids.push_back(writer.rigId(rig.identity, rig.name, samplesFrom));
        std::vector<quint32> labels;
        for (const QString& coin : Coins)
            labels.push_back(writer.labelId(coin, QStringLiteral("MH/s")));
        QElapsedTimer timer;
        timer.start();
        const qint64 firstRollupDay = today - retention.rollupDays - 1;
        // Takes whole days only, those that end by samplesFrom. If samplesFrom is 11:00 on some
        // day, the last one written here is the day before.
        for (qint64 day = firstRollupDay; (day + 1) * DayMs <= samplesFrom; ++day) {
            std::vector<std::pair<qint64, HistoryCodec::Points>> rows;
            rows.reserve(rigs.size());
            // One row per rig and day, holding its 24 hourly points: 240,000 points a day at
            // 10,000 rigs.
            for (size_t r = 0; r < rigs.size(); ++r) {
                HistoryCodec::Points points;
                for (int h = 0; h < 24; ++h)
                    points.push_back(HistoryCodec::fromSample(
                        figures(rigs[r], day * DayMs + h * HourMs, HistoryRollupSeconds, random),
                        labels[size_t(rigs[r].coin)]));
                rows.emplace_back(ids[r], std::move(points));
            }
            if (!writer.writeRollupDay(day, rows)) {
                std::printf("rollups: %s\n", qPrintable(writer.error().text()));
                return 1;
            }
        }
        std::printf("rollups before the samples' days: %.1f s\n", timer.elapsed() / 1000.0);
        timer.restart();
        const qint64 firstFarmDay = today - retention.farmDays - 1;
        const qint64 firstEventDay = today - retention.eventDays - 1;
        // 10,000 rigs give about 3.47 events a minute. eventDebt carries the fraction over, so
        // successive minutes get 3, 3 and 4 events and the long-run rate is exact.
        const double eventsPerMinute = rigCount * EventsPerRigPerDay / 1440;
        double eventDebt = 0;
        qint64 events = 0;
        // Unlike the rollups, this goes into the day that contains samplesFrom and stops at that
        // minute, where the store's part takes over without a gap or an overlap. Each day is one
        // batch, with four farm rows per minute.
        for (qint64 day = firstFarmDay; day * DayMs < samplesFrom; ++day) {
            HistoryBatch batch;
            for (int m = 0; m < 1440; ++m) {
                const qint64 t = day * DayMs + m * MinuteMs;
                if (t >= samplesFrom)
                    break;
                farmMinute(rigs, t, random, batch.farm);
                // Farm minutes are kept longer than events, so the earliest days get no events.
                if (day >= firstEventDay) {
                    for (eventDebt += eventsPerMinute; eventDebt >= 1; eventDebt -= 1) {
                        batch.events.append(
                            event(rigs[random.bounded(rigCount)], t + random.bounded(60000), random));
                        ++events;
                    }
                }
            }
            if (!writer.write(batch)) {
                std::printf("farm/events: %s\n", qPrintable(writer.error().text()));
                return 1;
            }
        }
        std::printf("farm minutes before the samples' days, %lld events: %.1f s\n", events,
                    timer.elapsed() / 1000.0);
    }

    // The last 7 days through the store, as the monitor records them.
    HistoryStore store(folder);
    // Waits before asking isRecording(), and gives up if the answer is no, since the timings below
    // would then measure nothing.
    store.open();
    store.written().waitForFinished();
    if (!store.isRecording()) {
        std::printf("the store does not record\n");
        return 1;
    }
    double eventDebt = 0;
    // A day has 288 five-minute intervals, so 10,000 rigs give about 17.4 events per batch; the
    // fraction carries over as above.
    const double eventsPerBatch = rigCount * EventsPerRigPerDay / 288;
    double recordCallMaxMs = 0;
    double recordCallCpuMaxMs =
        0; // the calling thread's own CPU: what the wall time is without waiting for a core
    std::vector<double> recordCallMs;
    double lastDayCpu = 0;
    int lastDayBatches = 0;
    QElapsedTimer timer;
    timer.start();
    // With samples kept for 7 days, this makes 7 * 288 batches plus 12 for the extra hour, 2,028
    // in all.
    for (qint64 t = samplesFrom; t < now; t += 5 * MinuteMs) {
        HistoryBatch batch;
        batch.samples.reserve(rigCount);
        for (const Rig& rig : rigs)
            batch.samples.append(figures(rig, t, HistorySampleSeconds, random));
        for (int m = 0; m < 5; ++m)
            farmMinute(rigs, t + m * MinuteMs, random, batch.farm);
        for (eventDebt += eventsPerBatch; eventDebt >= 1; eventDebt -= 1)
            batch.events.append(event(rigs[random.bounded(rigCount)], t + random.bounded(300000), random));
        // Read after the batch has been built, so that generating the figures is not charged to
        // the store.
        const double cpu = cpuSeconds();
        QElapsedTimer call;
        call.start();
        timespec cpuBefore{}, cpuAfter{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
        store.record(std::move(batch));
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuAfter);
        // Taken before the wait below, so it covers what the caller of record() itself spends.
        const double callMs = call.nsecsElapsed() / 1e6;
        recordCallCpuMaxMs = std::max(recordCallCpuMaxMs, (cpuAfter.tv_sec - cpuBefore.tv_sec) * 1e3 +
                                                              (cpuAfter.tv_nsec - cpuBefore.tv_nsec) / 1e6);
        // Finishing each batch before the next keeps work from piling up and lets the process CPU
        // read below belong to this batch.
        store.written().waitForFinished();
        // The daily figures come from the last 24 hours, when the database is nearly at its full
        // size.
        if (t >= now - DayMs) {
            lastDayCpu += cpuSeconds() - cpu;
            ++lastDayBatches;
            recordCallMs.push_back(callMs);
            recordCallMaxMs = std::max(recordCallMaxMs, callMs);
        }
    }
    std::printf("7 days of 5-minute batches through record(): %.1f s\n", timer.elapsed() / 1000.0);
    // The hourly pass: this one deletes the hour and the day past retention.
    double cpu = cpuSeconds();
    timer.restart();
    // The wait belongs to the measurement: the pass is timed until its work is finished, not just
    // until it is requested.
    store.pruneNow();
    store.written().waitForFinished();
    const double passCpu = cpuSeconds() - cpu;
    std::printf("pruning pass: %.2f s, %.2f s CPU\n", timer.elapsed() / 1000.0, passCpu);
    std::printf("generation in all: %.1f s\n\n", total.elapsed() / 1000.0);

    std::sort(recordCallMs.begin(), recordCallMs.end());
    // The pass runs once an hour, so a twelfth of it falls on each 5-minute interval. A result of
    // 0.3 s would be 0.1 % of a core over 300 s.
    const double perInterval = lastDayCpu / std::max(1, lastDayBatches) + passCpu / 12;
    std::printf("writer, last 24 h (%d intervals, daily rollup included): %.3f s CPU per 5-minute interval "
                "with the hourly pass amortised = %.2f %% of one core\n",
                lastDayBatches, perInterval, perInterval / 300 * 100);
    // The indices need the sorted list: for 288 calls the median is entry 144 and the 99th
    // percentile entry 285.
    std::printf("record() on the calling thread: median %.3f ms, 99th percentile %.3f ms, max %.2f ms "
                "(max of its own CPU time %.3f ms)\n",
                recordCallMs.empty() ? 0 : recordCallMs[recordCallMs.size() / 2],
                recordCallMs.empty() ? 0 : recordCallMs[recordCallMs.size() * 99 / 100], recordCallMaxMs,
                recordCallCpuMaxMs);

    // The -wal file is listed separately because in SQLite's write-ahead mode recent pages can
    // still be there and not yet in the main file.
    const qint64 size = fileSize(path);
    std::printf("\nfile %.1f MiB (%.2f GiB), -wal %.1f MiB\n", size / 1048576.0, size / 1073741824.0,
                fileSize(path + QStringLiteral("-wal")) / 1048576.0);
    printSizes(path, QStringLiteral("bench-sizes"));

    std::printf("\nqueries (median of 7; load average %s):\n", readLoad().trimmed().constData());
    int points = 0;
    // The multiplier spreads the runs over the farm, rigs 0, 997, 1994 and so on at 10,000 rigs,
    // so that one rig's cached pages do not decide the median. points keeps the count of the last
    // run.
    const double rig7d = medianMs(7, [&](int i) {
        auto f = store.rigSeries(rigs[size_t(i * 997 % rigCount)].identity, now - 7 * DayMs, now);
        f.waitForFinished();
        points = int(f.result().points.size());
    });
    std::printf("  one rig, 7 days:      %7.1f ms, CPU %6.1f ms (%d points)\n", rig7d, lastCpuMs, points);
    // Another multiplier, so that apart from rig 0 these runs pick other rigs than the 7-day query
    // at the default farm size.
    const double rig180d = medianMs(7, [&](int i) {
        auto f = store.rigSeries(rigs[size_t(i * 991 % rigCount)].identity, now - 180 * DayMs, now);
        f.waitForFinished();
        points = int(f.result().points.size());
    });
    std::printf("  one rig, 180 days:    %7.1f ms, CPU %6.1f ms (%d hourly points)\n", rig180d, lastCpuMs,
                points);
    int step = 0;
    // The range is the same for each run, so later runs can profit from cached pages. The step is
    // printed because the store reports it with the result and the point count means little
    // without it.
    const double farm180 = medianMs(7, [&](int) {
        auto f = store.farmSeries(now - 180 * DayMs, now);
        f.waitForFinished();
        points = int(f.result().points.size());
        step = f.result().stepSeconds;
    });
    std::printf("  farm, 180 days:       %7.1f ms, CPU %6.1f ms (%d points, step %d s)\n", farm180, lastCpuMs,
                points, step);
    const double farm24 = medianMs(7, [&](int) {
        auto f = store.farmSeries(now - DayMs, now);
        f.waitForFinished();
        points = int(f.result().points.size());
        step = f.result().stepSeconds;
    });
    std::printf("  farm, 24 hours:       %7.1f ms, CPU %6.1f ms (%d points, step %d s)\n", farm24, lastCpuMs,
                points, step);
    const double events30 = medianMs(7, [&](int) {
        auto f = store.events(now - 30 * DayMs, now);
        f.waitForFinished();
        points = int(f.result().size());
    });
    std::printf("  farm events, 30 days: %7.1f ms, CPU %6.1f ms (%d events)\n", events30, lastCpuMs, points);

    return 0;
}
