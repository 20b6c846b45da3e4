// The history store: what it records and answers, how it rolls up and
// prunes, and the faults a database meets (kill -9, a full disk, a damaged
// or foreign file, a second monitor, the clock set back).
#include "historyfixture.h"

#include "history/historyschema.h"
#include "history/historystore.h"
#include "history/historytexts.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace HistoryFixture;

namespace {

// Counts the notes that contain the text, by substring, so a caller can ask for exactly one note
// of a kind even when others stand beside it. The first argument of an emission is taken as its
// words.
int notesWith(const QSignalSpy& notes, const QString& text)
{
    int n = 0;
    for (const QList<QVariant>& args : notes)
        n += args.at(0).toString().contains(text) ? 1 : 0;
    return n;
}

// The spied notes joined in the order they came, as the message of a failed check: a wrong count
// alone would not show which notes arrived.
QString allNotes(const QSignalSpy& notes)
{
    QStringList texts;
    for (const QList<QVariant>& args : notes)
        texts.append(args.at(0).toString());
    return texts.join(u" | "_s);
}

// The store's file read directly, as another program would.
struct Peek {
    // The connect options are read when the connection opens, so they are set before open().
    // Read-only keeps a check from changing or creating the file under test. An open that fails
    // shows up later, as a null value from value().
    explicit Peek(const QString& path)
    {
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        db.open();
    }
    // Qt wants no handle left on a connection when it is removed, so db is first replaced by an
    // empty one. The queries of value() are local to it and gone by then.
    ~Peek()
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // First column of the first row. A statement that fails and one without rows both give a null
    // QVariant, which reads as 0 or an empty string in the comparisons of the tests.
    QVariant value(const QString& sql)
    {
        QSqlQuery query(db);
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
    // Fixed, so one Peek at a time: adding a second connection of this name would replace the
    // first. The tests keep each Peek in a block of its own for that reason.
    const QString name = u"peek"_s;
    QSqlDatabase db;
};

// The helper program is looked for beside the test binary, so the two have to be built into one
// folder. It stands in for a monitor that can be killed or limited without harming the test
// process.
QString historyChild()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"rigmon-historychild"_s);
}

} // namespace

// Qt Test runs the private slots in this order and feeds a slot from the one named like it with
// _data. The tests share no state: each makes its own temporary folder, so any of them can run
// alone.
class TestHistoryStore : public QObject {
    Q_OBJECT
private slots:
    void samplesComeBackAsRecorded();
    void rollupsMatchTheSamples();
    void pruningKeepsTheRetention();
    void farmSeriesStepsWithTheRange();
    void eventsNewestLastAndByRig();
    void identityNotName();
    void clockSetBack();
    void reopenKeepsTheOpenHour();
    void readOnlyNeverCreates();

    void killDuringWrite();
    void injectedFullDisk();
    void realWriteError();
    void unusableFileSetAside_data();
    void unusableFileSetAside();
    void secondMonitorRefused();
    void staleLockTakenOver();
};

// Follows samples through a write and back, with two irregular cases among them: interval 7 is
// left out and interval 3 carries missing and extreme figures.
void TestHistoryStore::samplesComeBackAsRecorded()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    QSignalSpy recording(&store, &HistoryStore::recordingChanged);
    // The spy is made before open(), and wait() counts only a signal that arrives while it waits.
    // So recordingChanged has to come through the event loop after open() has returned.
    QVERIFY(store.open());
    QVERIFY(recording.wait(5000));
    QCOMPARE(recording.last().at(0).toBool(), true);
    QVERIFY(QFile::exists(dir.filePath(u"history.sqlite"_s)));

    const qint64 t0 = hourStart(5);
    HistoryBatch batch;
    for (int i = 0; i < 30; ++i) {
        if (i == 7)
            continue; // an interval the rig missed stays a gap
        RigSample s = sample(u"pcid:a"_s, t0 + i * 300000LL, 100.25 + i);
        // One sample with everything unusual at once: figures without a value, a GPU whose
        // temperature is unknown, one hotter than can be stored, and a share count far beyond 32
        // bits.
        if (i == 3) {
            s.tempMax = HistoryNoValue;
            s.tempMean = HistoryNoValue;
            s.latencyMs = HistoryNoValue;
            s.gpuTemps = {61.4f, std::numeric_limits<float>::quiet_NaN(), 300.f};
            s.onlineSeconds = 120;
            s.accepted = 123456789012LL;
        }
        batch.samples.append(s);
    }
    store.record(batch);
    store.written().waitForFinished();

    // A range that cuts into the first and last intervals covers them.
    const RigSeries series = result(store.rigSeries(u"pcid:a"_s, t0 + 1000, t0 + 30 * 300000LL));
    QCOMPARE(series.identity, u"pcid:a"_s);
    QCOMPARE(series.stepSeconds, HistorySampleSeconds);
    // 30 intervals less the one skipped. The point at index 7 is therefore interval 8, while index
    // 3, before the gap, is still interval 3.
    QCOMPARE(series.points.size(), 29);
    // Strictly rising: no interval may come twice here. Only a clock set back makes equal times
    // legal, as clockSetBack() shows.
    for (int i = 1; i < series.points.size(); ++i)
        QVERIFY(series.points[i - 1].startMs < series.points[i].startMs);
    QCOMPARE(series.points[7].startMs, t0 + 8 * 300000LL);
    const RigPoint& plain = series.points[0];
    QCOMPARE(plain.coin, u"ETC"_s);
    QCOMPARE(plain.unit, u"MH/s"_s);
    QCOMPARE(plain.hashrate, 100.25);
    QCOMPARE(plain.tempMax, 71.0);
    QCOMPARE(plain.tempMean, 65.5);
    QCOMPARE(plain.gpuTemps, (QList<float>{60.f, 71.f}));
    QCOMPARE(plain.accepted, 10);
    QCOMPARE(plain.rejected, 1);
    QCOMPARE(plain.onlineSeconds, 300);
    QCOMPARE(plain.latencyMs, 42.0);
    // A missing figure has to come back as NaN and not as 0, which would read as a real
    // measurement. An unknown GPU keeps its place in the list, so the GPUs after it do not move
    // up.
    const RigPoint& odd = series.points[3];
    QVERIFY(std::isnan(odd.tempMax) && std::isnan(odd.tempMean) && std::isnan(odd.latencyMs));
    QCOMPARE(odd.gpuTemps.size(), 3);
    QCOMPARE(odd.gpuTemps[0], 61.f); // whole degrees
    QVERIFY(std::isnan(odd.gpuTemps[1]));
    QCOMPARE(odd.gpuTemps[2], 254.f); // the most a byte keeps
    QCOMPARE(odd.onlineSeconds, 120);
    QCOMPARE(odd.accepted, 123456789012LL);

    const QList<HistoryRig> rigs = result(store.rigs());
    QCOMPARE(rigs.size(), 1);
    QCOMPARE(rigs[0].identity, u"pcid:a"_s);
    QVERIFY(rigs[0].lastMs >= t0);
    // A rig the store has not heard of gives an empty series.
    QVERIFY(result(store.rigSeries(u"pcid:unknown"_s, t0, t0 + HourMs)).points.isEmpty());
}

// Asks the same long range before and after pruning and compares the two answers, so the two ways
// of making hourly points cannot drift apart.
void TestHistoryStore::rollupsMatchTheSamples()
{
    // Hourly points for a long range: made from the samples while the day is
    // not rolled up, read from the rollups after; both the same.
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.open();
    // The division drops the hours of today, so day is a UTC midnight two days back: a day that is
    // complete and can be rolled up.
    const qint64 day = (hourStart(0) / DayMs - 2) * DayMs;
    HistoryBatch batch;
    // 24 * 12 = 288 intervals of five minutes. i / 12 is the hour and i % 12 the place in it, so
    // the first interval of an hour has hashrate 200 and the other eleven 100.
    for (int i = 0; i < 24 * 12; ++i) {
        RigSample s = sample(u"pcid:a"_s, day + i * 300000LL, i % 12 == 0 ? 200 : 100);
        s.tempMax = 60 + i % 12;
        s.gpuTemps = {float(50 + i % 2), 70.f};
        if (i / 12 == 5)
            continue; // an hour without samples: no point
        batch.samples.append(s);
    }
    store.record(batch);
    store.written().waitForFinished();

    // 30 days back, wide enough that the store answers in hourly steps instead of five-minute
    // ones.
    const qint64 from = hourStart(24 * 30);
    const RigSeries before = result(store.rigSeries(u"pcid:a"_s, from, hourStart(0)));
    QCOMPARE(before.stepSeconds, HistoryRollupSeconds);
    QCOMPARE(before.points.size(), 23);
    // The hour's figures from its 12 samples: hashrate is the mean, 1300 / 12 = 108.33, compared
    // as float because it has no exact binary form; tempMax is the highest, 60 + 11 = 71; shares
    // add up to 12 * 10 = 120 and seconds online to 12 * 300 = 3600.
    const RigPoint& hour0 = before.points[0];
    QCOMPARE(hour0.startMs, day);
    QCOMPARE(float(hour0.hashrate), float((200 + 11 * 100) / 12.0));
    QCOMPARE(hour0.tempMax, 71.0);
    QCOMPARE(hour0.accepted, 120);
    QCOMPARE(hour0.onlineSeconds, 3600);
    QCOMPARE(hour0.gpuTemps[1], 70.f);
    // Hour 5 has no samples and so no point, which puts hour 6 at index 5.
    QCOMPARE(before.points[5].startMs, day + 6 * HourMs);

    store.pruneNow();
    store.written().waitForFinished();
    {
        Peek peek(store.path());
        // One row for 23 hourly points: a rollup row holds a rig's whole day. The count also
        // proves that the second answer below has rollups to read from.
        QCOMPARE(peek.value(u"SELECT count(*) FROM rollups"_s).toInt(), 1);
    }
    const RigSeries after = result(store.rigSeries(u"pcid:a"_s, from, hourStart(0)));
    QCOMPARE(after.points.size(), before.points.size());
    for (int i = 0; i < after.points.size(); ++i) {
        QCOMPARE(after.points[i].startMs, before.points[i].startMs);
        QCOMPARE(after.points[i].hashrate, before.points[i].hashrate);
        QCOMPARE(after.points[i].tempMax, before.points[i].tempMax);
        QCOMPARE(after.points[i].accepted, before.points[i].accepted);
    }
}

// Records data 10, 4 and 2 days old plus a sample an hour old, then prunes. Hashrates are made
// from the age in days, so the values that remain tell which rows survived.
void TestHistoryStore::pruningKeepsTheRetention()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.setRetention({1, 3, 3, 2});
    store.open();
    HistoryBatch batch;
    const qint64 now = hourStart(0);
    for (int daysBack : {10, 4, 2}) {
        const qint64 t = now - daysBack * DayMs;
        batch.samples.append(sample(u"pcid:a"_s, t, daysBack));
        batch.farm.append({t, u"ETC"_s, u"MH/s"_s, 1000.0 * daysBack, 10, 1});
        // Events are kept for 2 days. The youngest of these lies exactly two days before the start
        // of the current hour, so it is already past the limit and no event is left at the end.
        batch.events.append({t, u"pcid:a"_s, u"a"_s, HistoryEventKind::Offline, u"gone %1"_s.arg(daysBack)});
    }
    batch.samples.append(sample(u"pcid:a"_s, now - HourMs, 1));
    store.record(batch);
    // Called with no wait after record(): the results below hold only if the batch is stored, and
    // its days rolled up, before old rows are deleted.
    store.pruneNow();
    store.written().waitForFinished();

    // Samples: only the last day; rollups: 3 days (made before the samples went).
    const RigSeries recent = result(store.rigSeries(u"pcid:a"_s, now - 20 * HourMs, now));
    QCOMPARE(recent.points.size(), 1);
    const RigSeries hourly = result(store.rigSeries(u"pcid:a"_s, now - 30 * DayMs, now));
    QCOMPARE(hourly.stepSeconds, HistoryRollupSeconds);
    QList<double> kept;
    for (const RigPoint& p : hourly.points)
        kept.append(p.hashrate);
    // The 2-day-old sample is gone from the samples but lives on in its rollup, and the hour-old
    // one is still a sample: one answer joins both sources. The 4- and 10-day-old ones are past
    // the 3 days of rollups.
    QCOMPARE(kept, (QList<double>{2, 1}));
    const FarmSeries farm = result(store.farmSeries(now - 30 * DayMs, now));
    QCOMPARE(farm.points.size(), 1);
    QCOMPARE(farm.points[0].hashrate, 2000.0);
    const QList<HistoryEvent> events = result(store.events(now - 30 * DayMs, now));
    QCOMPARE(events.size(), 0);
    {
        Peek peek(store.path());
        // Run after rows were deleted, to show that pruning leaves a sound database and not just
        // the right answers.
        QCOMPARE(peek.value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(peek.value(u"SELECT count(*) FROM samples"_s).toInt(), 1); // the hour before this one
    }
}

// Three hours of farm minutes, asked for once as a short range and once as the end of a very long
// one, to check that the step grows with the range and the points stay bounded.
void TestHistoryStore::farmSeriesStepsWithTheRange()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.open();
    const qint64 t0 = hourStart(6);
    HistoryBatch batch;
    for (int m = 0; m < 180; ++m) {
        batch.farm.append({t0 + m * 60000LL, u"ETC"_s, u"MH/s"_s, double(m), 10 + m % 2, m % 3});
        batch.farm.append({t0 + m * 60000LL, u"RVN"_s, u"MH/s"_s, 5.0, 3, 0});
        // The row with an empty coin is the one for the whole farm, not for a coin.
        batch.farm.append({t0 + m * 60000LL, QString(), QString(), 0, 13, 1});
    }
    store.record(batch);
    store.written().waitForFinished();

    const FarmSeries minutes = result(store.farmSeries(t0, t0 + 3 * HourMs));
    QCOMPARE(minutes.stepSeconds, 60);
    QCOMPARE(minutes.points.size(), 3 * 180);
    // Within a minute the rows are ordered by coin, and the empty name sorts first. That makes an
    // index computable: 3 * 179 + 1 is the ETC row of the last minute, whose hashrate is 179.
    QCOMPARE(minutes.points[0].coin, QString());
    QCOMPARE(minutes.points[1].coin, u"ETC"_s);
    QCOMPARE(minutes.points[2].coin, u"RVN"_s);
    QCOMPARE(minutes.points[3 * 179 + 1].hashrate, 179.0);
    // Not strictly rising, as the three rows of a minute share its time.
    for (int i = 1; i < minutes.points.size(); ++i)
        QVERIFY(minutes.points[i - 1].startMs <= minutes.points[i].startMs);

    // 180 days: wide steps, each the mean of its minutes, at most ~2,000 per coin.
    const FarmSeries months = result(store.farmSeries(t0 + 3 * HourMs - 180 * DayMs, t0 + 3 * HourMs));
    QVERIFY2(months.stepSeconds >= 3600, qPrintable(QString::number(months.stepSeconds)));
    // 180 days are 15,552,000 s, so staying within 2,000 points takes steps of about 7,776 s, more
    // than two hours.
    QVERIFY(180 * 86400 / months.stepSeconds <= 2000);
    double total = 0, weight = 0;
    int etcPoints = 0;
    for (const FarmMinute& p : months.points) {
        if (p.coin != u"ETC"_s)
            continue;
        ++etcPoints;
        total += p.hashrate;
        weight += 1;
        // Steps lie on multiples of their length counted from the epoch, not from the start of the
        // range, so moving the range does not shift the points.
        QCOMPARE(p.startMs % (qint64(months.stepSeconds) * 1000), 0);
    }
    // Where the three hours fall on that grid depends on when the test runs, so one or two points
    // are accepted. The mean is checked only if a single step holds all 180 minutes: (0 + 179) / 2
    // = 89.5.
    QVERIFY(etcPoints >= 1 && etcPoints <= 2);
    if (etcPoints == 1)
        QCOMPARE(total / weight, 89.5);
}

// The events go in newest first, so an answer in order of time has to be sorted by the store and
// cannot be the order of insertion.
void TestHistoryStore::eventsNewestLastAndByRig()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.open();
    const qint64 t0 = hourStart(3);
    HistoryBatch batch;
    for (int i = 0; i < 10; ++i)
        batch.events.append({t0 + (9 - i) * 1000LL, i % 2 ? u"pcid:b"_s : u"pcid:a"_s,
                             i % 2 ? u"B"_s : u"A"_s, HistoryEventKind::TemperatureStart,
                             u"e%1"_s.arg(9 - i)});
    // At 500 ms it belongs between e0 and e1, although it is added last. With no identity it is an
    // event of the farm, and asking for one rig must leave it out.
    batch.events.append({t0 + 500, QString(), QString(), HistoryEventKind::Command, u"重启 5 台"_s});
    store.record(batch);
    store.written().waitForFinished();

    const QList<HistoryEvent> all = result(store.events(t0, t0 + HourMs));
    QCOMPARE(all.size(), 11);
    QCOMPARE(all.first().text, u"e0"_s);
    QCOMPARE(all[1].text, u"重启 5 台"_s);
    QCOMPARE(all[1].kind, HistoryEventKind::Command);
    QVERIFY(all[1].identity.isEmpty());
    QCOMPARE(all.last().text, u"e9"_s);
    QCOMPARE(all.last().identity, u"pcid:a"_s);
    QCOMPARE(all.last().name, u"A"_s);
    for (int i = 1; i < all.size(); ++i)
        QVERIFY(all[i - 1].timeMs <= all[i].timeMs);

    const QList<HistoryEvent> ofB = result(store.events(t0, t0 + HourMs, u"pcid:b"_s));
    QCOMPARE(ofB.size(), 5);
    for (const HistoryEvent& e : ofB)
        QCOMPARE(e.identity, u"pcid:b"_s);
    // The limit keeps the newest.
    const QList<HistoryEvent> newest = result(store.events(t0, t0 + HourMs, {}, 3));
    // The limit cuts from the old end, yet what remains still runs from old to new: e7, e8, e9.
    QCOMPARE(newest.size(), 3);
    QCOMPARE(newest.first().text, u"e7"_s);
    QCOMPARE(newest.last().text, u"e9"_s);
    // The events at 2000 and 3000 ms count; the one at exactly 4000 ms does not.
    QVERIFY(result(store.events(t0 + 2000, t0 + 4000)).size() == 2); // [from, to)
}

void TestHistoryStore::identityNotName()
{
    // A renamed rig keeps its history; two rigs of one name keep two.
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.open();
    const qint64 t0 = hourStart(2);
    store.record({{sample(u"pcid:1"_s, t0, 10, u"北区-01"_s), sample(u"mac:aa"_s, t0, 20, u"同名"_s),
                   sample(u"mac:bb"_s, t0, 30, u"同名"_s)},
                  {},
                  {}});
    store.record(
        {{sample(u"pcid:1"_s, t0 + 300000, 11, u"南区-07"_s), sample(u"mac:aa"_s, t0 + 300000, 21, u"同名"_s),
          sample(u"mac:bb"_s, t0 + 300000, 31, u"同名"_s)},
         {},
         {}});
    store.written().waitForFinished();

    const RigSeries renamed = result(store.rigSeries(u"pcid:1"_s, t0, t0 + HourMs));
    QCOMPARE(renamed.points.size(), 2);
    QCOMPARE(renamed.points[0].hashrate, 10.0);
    QCOMPARE(renamed.points[1].hashrate, 11.0);
    QCOMPARE(result(store.rigSeries(u"mac:aa"_s, t0, t0 + HourMs)).points.last().hashrate, 21.0);
    QCOMPARE(result(store.rigSeries(u"mac:bb"_s, t0, t0 + HourMs)).points.last().hashrate, 31.0);
    // The list has one entry per identity, with the name last recorded: pcid:1 appears as 南区-07,
    // not as 北区-01. The entries are sorted before comparing, so the test does not depend on the
    // order rigs() gives.
    QList<HistoryRig> rigs = result(store.rigs());
    QCOMPARE(rigs.size(), 3);
    QStringList names;
    for (const HistoryRig& rig : rigs)
        names.append(rig.identity + u'=' + rig.name);
    names.sort();
    QCOMPARE(names, (QStringList{u"mac:aa=同名"_s, u"mac:bb=同名"_s, u"pcid:1=南区-07"_s}));
}

void TestHistoryStore::clockSetBack()
{
    // The clock goes back an hour and a half: the intervals it repeats get a
    // second sample each, in the open hour and in hours already closed;
    // nothing is lost and every answer stays ordered by time.
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.open();
    // The first loop records intervals 0 to 35, three hours. The second starts again at 18, which
    // is 90 minutes back, and runs to 39: 22 samples, of which 18 to 35 repeat a time and 36 to 39
    // are new.
    const qint64 t0 = hourStart(4);
    for (int i = 0; i < 36; ++i)
        store.record({{sample(u"pcid:a"_s, t0 + i * 300000LL, 1)}, {}, {}});
    for (int i = 18; i < 40; ++i)
        store.record({{sample(u"pcid:a"_s, t0 + i * 300000LL, 2)}, {}, {}});
    store.written().waitForFinished();

    const RigSeries series = result(store.rigSeries(u"pcid:a"_s, t0, t0 + 4 * HourMs));
    QCOMPARE(series.points.size(), 36 + 22);
    // Equal neighbours are allowed here, since a repeated interval gives two points of the same
    // time.
    for (int i = 1; i < series.points.size(); ++i)
        QVERIFY(series.points[i - 1].startMs <= series.points[i].startMs);
    int twice = 0;
    for (int i = 1; i < series.points.size(); ++i) {
        if (series.points[i - 1].startMs == series.points[i].startMs) {
            ++twice;
            // First the sample before the clock went back, then the one after.
            QCOMPARE(series.points[i - 1].hashrate, 1.0);
            QCOMPARE(series.points[i].hashrate, 2.0);
        }
    }
    // Intervals 18 to 35 are the 18 that were recorded twice.
    QCOMPARE(twice, 18);
    // The hourly view counts both.
    store.setRetention({1, 180, 730, 365});
    // With samples kept for one day, a range that starts two days before t0 is answered in hours.
    // 40 intervals fill three hours and part of a fourth, so 4 points.
    const RigSeries hourly = result(store.rigSeries(u"pcid:a"_s, t0 - 2 * DayMs, t0 + 4 * HourMs));
    QCOMPARE(hourly.points.size(), 4);
    // The third hour is intervals 24 to 35, all recorded twice: 24 samples of 10 shares each make
    // 240.
    QCOMPARE(hourly.points[2].accepted, 24 * 10);

    // Farm minutes and events too.
    store.record({{},
                  {{t0 + 60000, u"ETC"_s, u"MH/s"_s, 5, 1, 0}},
                  {{t0 + 60000, {}, {}, HistoryEventKind::Update, u"x"_s}}});
    store.record({{},
                  {{t0 + 60000, u"ETC"_s, u"MH/s"_s, 7, 1, 0}},
                  {{t0 + 60000, {}, {}, HistoryEventKind::Update, u"y"_s}}});
    // Both events of the same moment are kept, while the two farm rows of one minute and coin are
    // answered as their mean, (5 + 7) / 2 = 6.
    store.written().waitForFinished();
    QCOMPARE(result(store.events(t0, t0 + HourMs)).size(), 2);
    QCOMPARE(result(store.farmSeries(t0, t0 + HourMs)).points.first().hashrate, 6.0);
}

// The inner block ends the first store before the second opens, because a folder takes one
// recording store at a time. The second then adds to an hour that already holds a sample, and
// neither may replace the other.
void TestHistoryStore::reopenKeepsTheOpenHour()
{
    QTemporaryDir dir;
    const qint64 t0 = hourStart(0);
    {
        HistoryStore store(dir.path());
        store.open();
        store.record({{sample(u"pcid:a"_s, t0, 1)}, {}, {}});
        // Handed over, not waited for: the destructor writes it.
    }
    HistoryStore store(dir.path());
    store.open();
    store.record({{sample(u"pcid:a"_s, t0 + 300000, 2)}, {}, {}});
    store.written().waitForFinished();
    QCOMPARE(result(store.rigSeries(u"pcid:a"_s, t0, t0 + HourMs)).points.size(), 2);
}

// A reader in an empty folder has to fail, say so once and leave nothing behind, hidden files
// included. With a file there, it opens even while another store is recording.
void TestHistoryStore::readOnlyNeverCreates()
{
    QTemporaryDir dir;
    {
        HistoryStore reader(dir.path(), HistoryStore::Mode::ReadOnly);
        QSignalSpy notes(&reader, &HistoryStore::note);
        QVERIFY(!reader.open());
        QCOMPARE(notesWith(notes, HistoryTexts::NoHistoryFile.arg(QDir::toNativeSeparators(reader.path()))),
                 1);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    const qint64 t0 = hourStart(1);
    HistoryStore store(dir.path());
    store.open();
    store.record({{sample(u"pcid:a"_s, t0, 1)}, {}, {}});
    store.written().waitForFinished();
    HistoryStore reader(dir.path(), HistoryStore::Mode::ReadOnly);
    QVERIFY(reader.open());
    QCOMPARE(result(reader.rigSeries(u"pcid:a"_s, t0, t0 + HourMs)).points.size(), 1);
    QVERIFY(!QFile::exists(dir.filePath(u"history.sqlite.lock.2"_s)));
}

void TestHistoryStore::killDuringWrite()
{
    // A monitor killed (-9) at any moment while it writes: the file opens
    // cleanly, and holds every batch it had written, at most one more.
    QVERIFY2(QFileInfo(historyChild()).isExecutable(), qPrintable(historyChild()));
    QTemporaryDir dir;
    constexpr int Kills = 8;
    int confirmed = -1;
    // The rounds share one folder, so each child goes on with the file the last kill left, and
    // damage from one round would show in the next.
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess child;
        child.start(historyChild(), {u"write"_s, dir.path()});
        QVERIFY(child.waitForStarted(5000));
        // The first output means the child is past its start and writing. Killed sooner, it might
        // not have confirmed a batch, and the check on last would fail.
        QVERIFY(child.waitForReadyRead(20000));
        // Up to 200 ms at random, so the kills land at different points of a write.
        QThread::usleep(QRandomGenerator::global()->bounded(200000));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        // The child prints "written N" for a batch it knows to be written. The last such number is
        // what the file has to contain at the least.
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        int last = -1;
        for (const QByteArray& line : lines)
            if (line.startsWith("written "))
                last = line.mid(8).toInt();
        QVERIFY(last >= 0);

        HistoryStore store(dir.path(), HistoryStore::Mode::ReadOnly);
        QVERIFY(store.open());
        {
            Peek peek(store.path());
            QCOMPARE(peek.value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        }
        // Each run numbers its batches from 0 again at the same times: count
        // the events of this run (text "batch N").
        const QList<HistoryEvent> events = result(store.events(0, std::numeric_limits<qint64>::max()));
        int highest = -1;
        // The number follows "batch ", which is six characters.
        for (const HistoryEvent& e : events)
            highest = std::max(highest, e.text.mid(6).toInt());
        // One batch above last is allowed: it may have been stored just before the kill, with no
        // time to print. Events of earlier rounds are still in the file, so their highest number
        // counts too: after a round that reached 40, one killed at 12 still finds 40.
        QVERIFY2(highest >= last && highest <= std::max(last + 1, confirmed),
                 qPrintable(u"written %1, found %2"_s.arg(last).arg(highest)));
        // A batch is there whole or not at all.
        const RigSeries rig19 = result(store.rigSeries(u"pcid:19"_s, 0, std::numeric_limits<qint64>::max()));
        const RigSeries rig0 = result(store.rigSeries(u"pcid:0"_s, 0, std::numeric_limits<qint64>::max()));
        // Two rigs of the same batches. A batch stored in part could leave one of them with more
        // points than the other.
        QCOMPARE(rig19.points.size(), rig0.points.size());
        confirmed = std::max(confirmed, highest);
    }
}

void TestHistoryStore::injectedFullDisk()
{
    // Writes fail (as on a full disk): said once, batches kept, and all
    // written when writes work again, with one note that recording resumed.
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    QSignalSpy notes(&store, &HistoryStore::note);
    QSignalSpy recording(&store, &HistoryStore::recordingChanged);
    store.open();
    // Waits until recording has begun, so that the failure below interrupts a running store and
    // the change to not recording can be seen.
    QTRY_VERIFY(store.isRecording());
    const qint64 t0 = hourStart(2);
    store.failWritesForTest(true);
    for (int i = 0; i < 5; ++i)
        store.record({{sample(u"pcid:a"_s, t0 + i * 300000LL, i)}, {}, {}});
    // written() finishes although the writes fail, so a finished future does not mean the data is
    // in the file.
    store.written().waitForFinished();
    QTRY_VERIFY(!store.isRecording());
    QTRY_COMPARE(notes.size(), 1);
    const QString file = QDir::toNativeSeparators(store.path());
    QCOMPARE(notes.first().at(0).toString(), HistoryTexts::StoppedDiskFull.arg(file));
    QVERIFY(notes.first().at(0).toString().contains(u"磁盘已满"_s));
    // Queries are still answered while recording is stopped, but without the batches that wait in
    // memory.
    QVERIFY(result(store.rigSeries(u"pcid:a"_s, t0, t0 + HourMs)).points.isEmpty());

    store.failWritesForTest(false);
    // Nothing new is recorded here: the store has to try again by itself, and the five batches it
    // kept are then all found.
    QTRY_VERIFY(store.isRecording());
    store.written().waitForFinished();
    QCOMPARE(result(store.rigSeries(u"pcid:a"_s, t0, t0 + HourMs)).points.size(), 5);
    QTRY_COMPARE(notes.size(), 2);
    QCOMPARE(notes.last().at(0).toString(), HistoryTexts::Resumed.arg(file));
    QCOMPARE(recording.last().at(0).toBool(), true);
}

void TestHistoryStore::realWriteError()
{
    // A real write error: as root a small tmpfs filled to the brim (ENOSPC),
    // and always a process whose file size limit stops the file (EFBIG).
    if (::geteuid() == 0) {
        QTemporaryDir dir;
        const QByteArray where = QFile::encodeName(dir.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=1m,mode=0755") == 0) {
            // Declared before the block that holds the store, so it runs after the store is gone,
            // and also when a failed check returns early. The temporary folder is older still and
            // is removed after the unmount. MNT_DETACH lets go of the mount even if something in
            // it is open.
            const auto unmount = qScopeGuard([&] { ::umount2(where.constData(), MNT_DETACH); });
            {
                HistoryStore store(dir.path());
                QSignalSpy notes(&store, &HistoryStore::note);
                store.open();
                QTRY_VERIFY(store.isRecording());
                const qint64 t0 = hourStart(3);
                // Written while there is room, so the database exists and works before the disk is
                // filled.
                store.record({{sample(u"pcid:a"_s, t0, 1)}, {}, {}});
                store.written().waitForFinished();
                QFile filler(dir.filePath(u"filler"_s));
                // Unbuffered, so every block goes straight to the file system and write() reports
                // the full disk at once. The loop ends with the first block that is not taken
                // whole.
                QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
                const QByteArray block(4096, 'x');
                while (filler.write(block) == block.size()) {
                }
                filler.close();
                HistoryBatch big;
                // 2000 samples, so that the batch needs more room than the file already has.
                for (int rig = 0; rig < 2000; ++rig)
                    big.samples.append(sample(u"pcid:%1"_s.arg(rig), t0 + 300000, rig));
                store.record(big);
                store.written().waitForFinished();
                QTRY_VERIFY(!store.isRecording());
                QTRY_VERIFY2(notesWith(notes, HistoryTexts::StoppedDiskFull.arg(
                                                  QDir::toNativeSeparators(store.path()))) == 1,
                             qPrintable(allNotes(notes)));
                QFile::remove(dir.filePath(u"filler"_s));
                // Removing the filler frees the space, but the store must notice on its own. That
                // can take longer than the 5 seconds QTRY_VERIFY allows by default.
                QTRY_VERIFY_WITH_TIMEOUT(store.isRecording(), 30000);
                store.written().waitForFinished();
                // The last sample of the batch that failed: it was kept and written later, to its
                // end.
                QCOMPARE(result(store.rigSeries(u"pcid:1999"_s, t0, t0 + HourMs)).points.size(), 1);
                QTRY_COMPARE(
                    notesWith(notes, HistoryTexts::Resumed.arg(QDir::toNativeSeparators(store.path()))), 1);
                QCOMPARE(notes.size(), 2);
            }
        } else {
            qInfo("tmpfs not mounted: only the file size limit");
        }
    }
    QTemporaryDir dir;
    QProcess child;
    // The child puts the limit on itself, so the test process can go on writing files. Unlike the
    // tmpfs part, this needs no root.
    child.start(historyChild(), {u"fsize"_s, dir.path()});
    QVERIFY(child.waitForFinished(90000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    QStringList notes = lines.filter(QRegularExpression(u"^note "_s));
    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes[0].contains(u"历史记录已暂停"_s), qPrintable(out));
    QVERIFY2(notes[1].contains(u"历史记录已恢复"_s), qPrintable(out));
    const QRegularExpressionMatch recorded = QRegularExpression(u"recorded (\\d+) of (\\d+)"_s).match(out);
    QVERIFY2(recorded.hasMatch(), qPrintable(out));
    // Both numbers come from the child: what it found recorded has to equal what it handed over,
    // so nothing was lost while writing was paused.
    QCOMPARE(recorded.captured(1), recorded.captured(2));
}

// A foreign file and a newer one of ours get the same suffix, so the words of the note are what
// tells them apart.
void TestHistoryStore::unusableFileSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("words");
    QTest::newRow("random bytes") << u"random"_s << u"corrupt"_s << u"已损坏"_s;
    QTest::newRow("another program's database") << u"foreign"_s << u"foreign"_s << u"不是本程序"_s;
    QTest::newRow("a newer version of ours") << u"newer"_s << u"foreign"_s << u"更新版本"_s;
    QTest::newRow("empty tables of another program, id 0")
        << u"foreign-noid"_s << u"foreign"_s << u"不是本程序"_s;
}

void TestHistoryStore::unusableFileSetAside()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.sqlite"_s);
    if (kind == u"random"_s) {
        QByteArray bytes(100000, '\0');
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(writeBytes(path, bytes));
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"make"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        if (kind == u"newer"_s) {
            // Carries our application id and a version one above the current, so it is recognised
            // as ours and still must not be opened for recording.
            QVERIFY(query.exec(u"PRAGMA application_id = %1"_s.arg(HistorySchema::ApplicationId)));
            QVERIFY(query.exec(u"CREATE TABLE schema_version(version INTEGER NOT NULL)"_s));
            QVERIFY(query.exec(
                u"INSERT INTO schema_version VALUES (%1)"_s.arg(HistorySchema::currentVersion() + 1)));
        } else {
            // The other foreign case sets no id and keeps SQLite's default of 0, so the file has
            // to be told apart by its tables.
            if (kind == u"foreign"_s)
                QVERIFY(query.exec(u"PRAGMA application_id = 1234"_s));
            QVERIFY(query.exec(u"CREATE TABLE photos(id INTEGER PRIMARY KEY, data BLOB)"_s));
            QVERIFY(query.exec(u"INSERT INTO photos(data) VALUES (x'0102')"_s));
        }
        // The query and both uses of the connection have to end before removeDatabase(). The file
        // is also closed before its bytes are read for the later comparison.
        query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"make"_s);
    }
    const QByteArray original = readBytes(path);

    HistoryStore store(dir.path());
    QSignalSpy notes(&store, &HistoryStore::note);
    store.open();
    QTRY_VERIFY(store.isRecording());
    QTRY_COMPARE(notes.size(), 1);
    const QStringList aside = QDir(dir.path()).entryList({u"history.sqlite.*."_s + suffix}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The name carries date and time as 8 and 6 digits between the file's name and the suffix, so
    // files set aside at different times can stand side by side.
    QVERIFY2(QRegularExpression(u"^history\\.sqlite\\.\\d{8}-\\d{6}\\."_s + suffix + u'$')
                 .match(aside[0])
                 .hasMatch(),
             qPrintable(aside[0]));
    QCOMPARE(readBytes(dir.filePath(aside[0])), original); // never deleted, never changed
    QCOMPARE(notes.size(), 1);
    const QString note = notes.first().at(0).toString();
    QVERIFY2(note.contains(QDir::toNativeSeparators(path)) &&
                 note.contains(QDir::toNativeSeparators(dir.filePath(aside[0]))) && note.contains(words),
             qPrintable(note));

    // A fresh file has taken the old one's place and records as usual.
    const qint64 t0 = hourStart(1);
    store.record({{sample(u"pcid:a"_s, t0, 1)}, {}, {}});
    store.written().waitForFinished();
    QCOMPARE(result(store.rigSeries(u"pcid:a"_s, t0, t0 + HourMs)).points.size(), 1);
}

// Two stores on one folder: the second has to refuse, say why once, and leave the first one's file
// untouched.
void TestHistoryStore::secondMonitorRefused()
{
    QTemporaryDir dir;
    const qint64 t0 = hourStart(1);
    HistoryStore first(dir.path());
    first.open();
    first.record({{sample(u"pcid:a"_s, t0, 1)}, {}, {}});
    first.written().waitForFinished();
    const QString path = first.path();
    // Taken after the first store's write has finished, so any later change of time or bytes would
    // come from the second.
    const QDateTime modified = QFileInfo(path).lastModified();
    const QByteArray before = readBytes(path);

    HistoryStore second(dir.path());
    QSignalSpy notes(&second, &HistoryStore::note);
    QSignalSpy recording(&second, &HistoryStore::recordingChanged);
    QVERIFY(!second.open());
    QVERIFY(recording.wait(5000));
    QCOMPARE(recording.last().at(0).toBool(), false);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().at(0).toString(),
             HistoryTexts::OtherMonitorRecords.arg(QDir::toNativeSeparators(dir.path())));
    // Recording into a refused store does no harm: written() still finishes, and the batch does
    // not reach the file.
    second.record({{sample(u"pcid:b"_s, t0, 2)}, {}, {}});
    second.written().waitForFinished();
    QVERIFY(!second.isRecording());
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QCOMPARE(readBytes(path), before);
    // It still reads what the first records.
    QCOMPARE(result(second.rigSeries(u"pcid:a"_s, t0, t0 + HourMs)).points.size(), 1);
    // Asked of the first store, to show that the batch did not get in through the shared file.
    QVERIFY(result(first.rigSeries(u"pcid:b"_s, t0, t0 + HourMs)).points.isEmpty());
}

void TestHistoryStore::staleLockTakenOver()
{
    // The lock of a monitor that died (killed, its lock file left behind)
    // is no obstacle.
    QTemporaryDir dir;
    QProcess child;
    child.start(historyChild(), {u"write"_s, dir.path()});
    QVERIFY(child.waitForStarted(5000));
    // By its first output the child holds the lock, so the kill leaves one behind. The check for
    // the lock file below makes sure of it: without that file the test would prove nothing.
    QVERIFY(child.waitForReadyRead(20000));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(5000));
    QVERIFY(QFile::exists(dir.filePath(u"history.sqlite.lock"_s)));

    HistoryStore store(dir.path());
    QSignalSpy notes(&store, &HistoryStore::note);
    QVERIFY(store.open());
    QTRY_VERIFY(store.isRecording());
    // Taking over happens silently: after a crash the user should find recording running, not a
    // message.
    QVERIFY2(notes.isEmpty(), qPrintable(allNotes(notes)));
}

// Gives the tests a QCoreApplication and no GUI. They need it for the event loop that delivers the
// store's signals and for the folder historyChild() looks in.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
