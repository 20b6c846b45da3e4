#include "alarms/alarmrules.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "history/historyeventtexts.h"
#include "history/historyrecorder.h"
#include "riglink/commandbatch.h"
#include "riglink/commandtexts.h"
#include "riglink/linktexts.h"
#include "riglink/protocol.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Start(QDate(2026, 1, 1), QTime(8, 0), QTimeZone::utc());

qint64 at(int minutes, int seconds = 0)
{
    return Start.addSecs(minutes * 60 + seconds).toMSecsSinceEpoch();
}

// What a rig sends, field by field; empty fields are left out of the line.
struct Report {
    QString name{};
    QString pcid{};
    QString speed = u"30"_s;
    QString shares{};
    QString rejected{};
    QString delay{};
    QString gpu{};
    QString coin = u"ETH"_s;
};

// A registry fed with link events on a clock the test moves, the recorder
// over it and what it handed to its sink.
struct HistoryFarm {
    HistoryFarm()
        : recorder(registry, clock, [this](HistoryBatch batch) { batches.append(std::move(batch)); })
    {
        recorder.setServiceRunning(true);
    }

    void connect(ConnectionId connection, const Report& report)
    {
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        up.peerIp = u"10.0.0.%1"_s.arg(connection);
        registry.applyBatch({up, status(connection, report)});
        QCoreApplication::processEvents();
    }
    void report(ConnectionId connection, const Report& report)
    {
        registry.applyBatch({status(connection, report)});
        QCoreApplication::processEvents();
    }
    void drop(ConnectionId connection)
    {
        LinkEvent down;
        down.kind = LinkEvent::Kind::Disconnected;
        down.connection = connection;
        registry.applyBatch({down});
        QCoreApplication::processEvents();
    }
    // Moves the clock and lets the recorder's boundary pass.
    void advance(int seconds)
    {
        clock.advance(seconds);
        recorder.tick();
    }

    static LinkEvent status(ConnectionId connection, const Report& r)
    {
        QString line = u"<矿工:%1><总算力:%2>"_s.arg(r.name, r.speed);
        if (!r.shares.isEmpty())
            line += u"<Shares:%1>"_s.arg(r.shares);
        if (!r.rejected.isEmpty())
            line += u"<Rejected:%1>"_s.arg(r.rejected);
        if (!r.delay.isEmpty())
            line += u"<矿池延时:%1>"_s.arg(r.delay);
        line += u"<GPU:%1><币种:%2><KH:N><code:>{%pcid:%3!}"_s.arg(
            r.gpu, r.coin, r.pcid.isEmpty() ? u"PC-"_s + r.name : r.pcid);
        LinkEvent e;
        e.kind = LinkEvent::Kind::Status;
        e.connection = connection;
        e.status = parseStatus(line.toStdString());
        return e;
    }

    QList<RigSample> samples() const
    {
        QList<RigSample> all;
        for (const HistoryBatch& b : batches)
            all += b.samples;
        return all;
    }
    QList<FarmMinute> farm(const QString& coin) const
    {
        QList<FarmMinute> all;
        for (const HistoryBatch& b : batches) {
            for (const FarmMinute& m : b.farm) {
                if (m.coin == coin)
                    all.append(m);
            }
        }
        return all;
    }
    QList<HistoryEvent> events() const
    {
        QList<HistoryEvent> all;
        for (const HistoryBatch& b : batches)
            all += b.events;
        return all;
    }
    QList<HistoryEventKind> eventKinds() const
    {
        QList<HistoryEventKind> kinds;
        for (const HistoryEvent& e : events())
            kinds.append(e.kind);
        return kinds;
    }

    ManualClock clock{Start};
    RigRegistry registry{clock};
    QList<HistoryBatch> batches;
    HistoryRecorder recorder;
};

} // namespace

class HistoryRecorderTest : public QObject {
    Q_OBJECT
private slots:
    void sampleOfAnInterval();
    void sharesGained_data();
    void sharesGained();
    void onlineSeconds();
    void farmMinutes();
    void identityFollowsTheRig();
    void clockBackward();
    void connectionEvents();
    void serviceStop();
    void alarmEpisodes();
    void commandsAndUpdates();
};

// Figures of every report in the interval, aligned to five minutes of UTC;
// nothing is written before the interval ends.
void HistoryRecorderTest::sampleOfAnInterval()
{
    HistoryFarm farm;
    farm.clock.set(Start.addSecs(30));
    farm.connect(1, {.name = u"r1"_s,
                     .speed = u"30|500"_s,
                     .delay = u"40"_s,
                     .gpu = u"GPU0[60℃（60）,15.000Mh/s]GPU1[70℃（60）,15.000Mh/s]"_s});
    farm.advance(10);
    farm.report(1, {.name = u"r1"_s,
                    .speed = u"60"_s,
                    .delay = u"20"_s,
                    .gpu = u"GPU0[62℃（60）,30.000Mh/s]GPU1[80℃（60）,30.000Mh/s]"_s});
    farm.advance(10);
    farm.report(1, {.name = u"r1"_s,
                    .speed = u"60"_s,
                    .delay = u"20"_s,
                    .gpu = u"GPU0[62℃（60）,30.000Mh/s]GPU1[80℃（60）,30.000Mh/s]"_s});
    farm.advance(200);
    QVERIFY(farm.samples().isEmpty());

    farm.advance(60); // 08:05:00
    const QList<RigSample> samples = farm.samples();
    QCOMPARE(samples.size(), 1);
    const RigSample& s = samples.first();
    QCOMPARE(s.identity, u"pcid:PC-r1"_s);
    QCOMPARE(s.name, u"r1"_s);
    QCOMPARE(s.startMs, at(0));
    QCOMPARE(s.coin, u"ETH"_s);
    QCOMPARE(s.unit, u"Mh/s"_s);
    QCOMPARE(s.hashrate, 50.0); // (30 + 60 + 60) / 3: the main coin's part
    QCOMPARE(s.tempMax, 80.0);
    QCOMPARE(s.tempMean, (60 + 70 + 62 + 80 + 62 + 80) / 6.0);
    QCOMPARE(s.gpuTemps, (QList<float>{float(62 + 60 + 62) / 3, float(70 + 80 + 80) / 3}));
    QCOMPARE(s.latencyMs, (40 + 20 + 20) / 3.0);
    QCOMPARE(s.onlineSeconds, 270);

    // The next interval of a rig that stays online without reporting.
    farm.advance(300);
    QCOMPARE(farm.samples().size(), 2);
    const RigSample& quiet = farm.samples().last();
    QCOMPARE(quiet.startMs, at(5));
    QCOMPARE(quiet.onlineSeconds, 300);
    QVERIFY(std::isnan(quiet.tempMax));
    QVERIFY(std::isnan(quiet.latencyMs));
}

void HistoryRecorderTest::sharesGained_data()
{
    QTest::addColumn<QStringList>("shares");
    QTest::addColumn<int>("gained");

    // The first count seen is where the rig stood before: nothing gained yet.
    QTest::newRow("rising") << QStringList{u"100"_s, u"110"_s, u"125"_s} << 25;
    QTest::newRow("unchanged") << QStringList{u"100"_s, u"100"_s} << 0;
    // A miner started again counts from 0: its new count is all gained.
    QTest::newRow("miner restarted") << QStringList{u"100"_s, u"110"_s, u"5"_s, u"8"_s} << 18;
    QTest::newRow("dual coin: main part") << QStringList{u"100|7"_s, u"104|9"_s} << 4;
    QTest::newRow("garbage skipped") << QStringList{u"100"_s, u"x"_s, u"103"_s} << 3;
}

void HistoryRecorderTest::sharesGained()
{
    QFETCH(QStringList, shares);
    QFETCH(int, gained);
    HistoryFarm farm;
    Report r{.name = u"r1"_s};
    for (qsizetype i = 0; i < shares.size(); ++i) {
        r.shares = shares[i];
        r.rejected = shares[i]; // the same rule
        if (i == 0)
            farm.connect(1, r);
        else
            farm.report(1, r);
        farm.advance(10);
    }
    farm.advance(300);
    QCOMPARE(farm.samples().size(), 1);
    QCOMPARE(farm.samples().first().accepted, gained);
    QCOMPARE(farm.samples().first().rejected, gained);
}

// Seconds online: from connection to drop, across intervals, and back.
void HistoryRecorderTest::onlineSeconds()
{
    HistoryFarm farm;
    farm.advance(60);
    farm.connect(1, {.name = u"r1"_s}); // 08:01:00
    farm.advance(150);
    farm.drop(1);      // 08:03:30
    farm.advance(360); // 08:09:30
    farm.connect(1, {.name = u"r1"_s});
    farm.advance(60); // 08:10:30
    const QList<RigSample> samples = farm.samples();
    // The second interval saw no rig: no row for it.
    QCOMPARE(samples.size(), 2);
    QCOMPARE(samples[0].startMs, at(0));
    QCOMPARE(samples[0].onlineSeconds, 150);
    QCOMPARE(samples[1].startMs, at(5));
    QCOMPARE(samples[1].onlineSeconds, 30);
    QCOMPARE(samples[1].hashrate, 30.0);
}

// Every minute: per coin the online rigs' hashrate and count, and the farm's
// row of all rigs online and alarmed; none while the service is stopped.
void HistoryRecorderTest::farmMinutes()
{
    HistoryFarm farm;
    farm.connect(1, {.name = u"a"_s, .speed = u"30"_s});
    farm.connect(2, {.name = u"b"_s, .speed = u"20.5"_s, .coin = u" eth"_s});
    farm.connect(3, {.name = u"c"_s, .speed = u"1000"_s, .coin = u"ZEC"_s});
    farm.advance(60);
    QCOMPARE(farm.batches.size(), 1); // one per minute, with its rows
    QCOMPARE(farm.farm(u"ETH"_s).size(), 1);
    const FarmMinute eth = farm.farm(u"ETH"_s).first();
    QCOMPARE(eth.startMs, at(0));
    QCOMPARE(eth.hashrate, 50.5);
    QCOMPARE(eth.online, 2);
    QCOMPARE(eth.unit, u"Mh/s"_s);
    QCOMPARE(farm.farm(u"ZEC"_s).first().unit, u"H/s"_s);
    const FarmMinute all = farm.farm(QString()).first();
    QCOMPARE(all.online, 3);
    QCOMPARE(all.alarmed, 0);

    farm.drop(3);
    farm.advance(60);
    QCOMPARE(farm.farm(QString()).last().online, 2);
    QCOMPARE(farm.farm(u"ZEC"_s).size(), 1); // no rig mines it now: no row

    farm.recorder.setServiceRunning(false);
    const qsizetype rows = farm.farm(QString()).size();
    farm.advance(120);
    QCOMPARE(farm.farm(QString()).size(), rows);
}

// History follows the registry's identity: a renamed rig stays one rig, two
// rigs with one name stay two.
void HistoryRecorderTest::identityFollowsTheRig()
{
    HistoryFarm farm;
    farm.connect(1, {.name = u"r1"_s, .pcid = u"PC-1"_s});
    farm.connect(2, {.name = u"twin"_s, .pcid = u"PC-2"_s});
    farm.connect(3, {.name = u"twin"_s, .pcid = u"PC-3"_s});
    farm.advance(300);
    farm.report(1, {.name = u"renamed"_s, .pcid = u"PC-1"_s});
    farm.advance(300);

    QHash<QString, QStringList> names; // identity -> names, interval by interval
    for (const RigSample& s : farm.samples())
        names[s.identity].append(s.name);
    QCOMPARE(names.size(), 3);
    QCOMPARE(names.value(u"pcid:PC-1"_s), (QStringList{u"r1"_s, u"renamed"_s}));
    QCOMPARE(names.value(u"pcid:PC-2"_s), (QStringList{u"twin"_s, u"twin"_s}));
    QCOMPARE(names.value(u"pcid:PC-3"_s), (QStringList{u"twin"_s, u"twin"_s}));
}

// The clock jumps back: what was gathered is written at once, recording goes
// on at the new time, and no report is lost.
void HistoryRecorderTest::clockBackward()
{
    HistoryFarm farm;
    farm.connect(1, {.name = u"r1"_s, .speed = u"10"_s, .shares = u"100"_s});
    farm.advance(90);
    farm.report(1, {.name = u"r1"_s, .speed = u"20"_s, .shares = u"110"_s});
    farm.advance(60); // 08:02:30
    QCOMPARE(farm.samples().size(), 0);

    farm.clock.set(Start.addSecs(-110)); // 07:58:10
    farm.report(1, {.name = u"r1"_s, .speed = u"40"_s, .shares = u"130"_s});
    QCOMPARE(farm.samples().size(), 1);
    const RigSample before = farm.samples().first();
    QCOMPARE(before.startMs, at(0));
    QCOMPARE(before.onlineSeconds, 150);
    QCOMPARE(before.hashrate, 15.0);
    QCOMPARE(before.accepted, 10);
    // The minute that was running is written too.
    QCOMPARE(farm.farm(QString()).last().startMs, at(2));

    farm.advance(50);
    farm.advance(60); // 08:00:00 again
    QCOMPARE(farm.samples().size(), 2);
    const RigSample after = farm.samples().last();
    QCOMPARE(after.startMs, at(-5));
    QCOMPARE(after.onlineSeconds, 110);
    QCOMPARE(after.hashrate, 40.0);
    QCOMPARE(after.accepted, 20);
    // A farm row for each minute recorded, in the order they were recorded.
    QList<qint64> minutes;
    for (const FarmMinute& m : farm.farm(QString()))
        minutes.append(m.startMs);
    QCOMPARE(minutes, (QList<qint64>{at(0), at(1), at(2), at(-2), at(-1)}));
}

// Online, offline, silent and the recovery from silence, each with the rig and
// the run log's words.
void HistoryRecorderTest::connectionEvents()
{
    HistoryFarm farm;
    farm.connect(1, {.name = u"r1"_s});
    farm.advance(10);
    farm.drop(1);
    farm.advance(10);
    farm.connect(2, {.name = u"r1"_s});
    farm.clock.advance(RigRegistry::SilenceSeconds + 5);
    farm.registry.checkSilence();
    farm.advance(1);
    farm.connect(3, {.name = u"r1"_s});
    farm.recorder.flush();

    using K = HistoryEventKind;
    QCOMPARE(farm.eventKinds(), (QList<K>{K::Online, K::Offline, K::Online, K::Silent, K::Recovered}));
    const QList<HistoryEvent> events = farm.events();
    for (const HistoryEvent& e : events) {
        QCOMPARE(e.identity, u"pcid:PC-r1"_s);
        QCOMPARE(e.name, u"r1"_s);
    }
    QCOMPARE(events[0].timeMs, at(0));
    QCOMPARE(events[1].timeMs, at(0, 10));
    // One line each, as the run log writes it.
    QCOMPARE(events[0].text, u"矿工：r1 / 上线"_s);
    QCOMPARE(events[1].text, u"r1 / 与监控器断开连接"_s);
    QCOMPARE(events[3].text, LinkTexts::MinerLabel + u"r1"_s + LinkTexts::SilentThreeMinutes);
    QCOMPARE(events[4].text, LinkTexts::MinerLabel + u"r1"_s + HistoryEventTexts::Recovered);
}

// Stopping the service takes every rig offline: one farm event, not one per rig.
void HistoryRecorderTest::serviceStop()
{
    HistoryFarm farm;
    farm.connect(1, {.name = u"a"_s});
    farm.connect(2, {.name = u"b"_s});
    farm.advance(30);
    farm.drop(1);
    QCoreApplication::processEvents();
    farm.registry.markAllOffline();
    farm.recorder.setServiceRunning(false);
    farm.recorder.flush();

    using K = HistoryEventKind;
    QCOMPARE(farm.eventKinds(), (QList<K>{K::Online, K::Online, K::Offline, K::Offline}));
    const HistoryEvent stop = farm.events().last();
    QVERIFY(stop.identity.isEmpty());
    QCOMPARE(stop.text, HistoryEventTexts::ServiceStopped.arg(1));
    QCOMPARE(farm.events()[2].name, u"a"_s);
}

// The alarm rules' episodes are events, and a rig in one counts as alarmed.
void HistoryRecorderTest::alarmEpisodes()
{
    HistoryFarm farm;
    QTemporaryDir dir;
    Settings settings(dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s));
    settings.setValue(SettingKeys::AlarmTemperature, u"85"_s);
    settings.setValue(SettingKeys::AlarmHashrateMh, u"5"_s);
    RunLog log(farm.clock);
    AlarmRules rules(farm.registry, settings, farm.clock, log, nullptr, nullptr, {});
    rules.setServiceRunning(true);
    farm.recorder.watchAlarms(rules);

    const QString hot = u"GPU0[60℃（60）,30.000Mh/s]GPU1[90℃（60）,30.000Mh/s]"_s;
    const QString hotAndSlow = u"GPU0[60℃（60）,3.000Mh/s]GPU1[90℃（60）,30.000Mh/s]"_s;
    const QString fine = u"GPU0[60℃（60）,30.000Mh/s]GPU1[70℃（60）,30.000Mh/s]"_s;
    farm.connect(1, {.name = u"r1"_s, .gpu = hot});
    farm.connect(2, {.name = u"r2"_s, .gpu = fine});
    farm.advance(60);
    QCOMPARE(farm.farm(QString()).last().alarmed, 1);
    farm.report(1, {.name = u"r1"_s, .gpu = hotAndSlow});
    farm.report(1, {.name = u"r1"_s, .gpu = fine});
    farm.advance(60);
    QCOMPARE(farm.farm(QString()).last().alarmed, 0);

    using K = HistoryEventKind;
    QList<HistoryEvent> episodes;
    for (const HistoryEvent& e : farm.events()) {
        if (e.kind != K::Online)
            episodes.append(e);
    }
    QCOMPARE(episodes.size(), 4);
    QCOMPARE(episodes[0].kind, K::TemperatureStart);
    QCOMPARE(episodes[0].text, u"温度告警：r1:GPU1，当前温度：90，高于预设温度：85"_s);
    QCOMPARE(episodes[1].kind, K::HashrateStart);
    QCOMPARE(episodes[2].kind, K::TemperatureEnd);
    QCOMPARE(episodes[2].text, u"r1:GPU1，温度已恢复正常：70"_s);
    QCOMPARE(episodes[3].kind, K::HashrateEnd);
    for (const HistoryEvent& e : episodes)
        QCOMPARE(e.identity, u"pcid:PC-r1"_s);

    // A threshold switched off ends the episodes running under it.
    farm.report(2, {.name = u"r2"_s, .gpu = hot});
    settings.setValue(SettingKeys::AlarmTemperature, u"0"_s);
    farm.report(2, {.name = u"r2"_s, .gpu = hot + u" "_s});
    farm.recorder.flush();
    QCOMPARE(farm.events().last().kind, K::TemperatureEnd);
    QCOMPARE(farm.events().last().identity, u"pcid:PC-r2"_s);
}

// What a command batch sent and to how many rigs; an update batch's lines.
void HistoryRecorderTest::commandsAndUpdates()
{
    HistoryFarm farm;
    farm.connect(1, {.name = u"r1"_s});
    farm.connect(2, {.name = u"r2"_s});
    farm.drop(2);
    CommandWords words = commandSpec(RigCommandKind::StopMining).words;
    BatchResult result;
    result.sent = {1};
    result.failed = {2};
    farm.recorder.commandRan(words, result);
    farm.recorder.updateEvent(0, u"批量更新开始"_s);
    const RigKey r1 = farm.registry.findByConnection(1)->key;
    farm.recorder.updateEvent(r1, u"批量更新：r1，完成"_s);
    farm.recorder.flush();

    const QList<HistoryEvent> events = farm.events().mid(3);
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].kind, HistoryEventKind::Command);
    QVERIFY(events[0].identity.isEmpty());
    QCOMPARE(events[0].text,
             HistoryEventTexts::CommandRan.arg(CommandTexts::TitleStopMining, CommandTexts::StopSummaryFailed)
                 .arg(1)
                 .arg(1));
    QCOMPARE(events[1].kind, HistoryEventKind::Update);
    QVERIFY(events[1].identity.isEmpty());
    QCOMPARE(events[2].identity, u"pcid:PC-r1"_s);
    QCOMPARE(events[2].text, u"批量更新：r1，完成"_s);
}

QTEST_GUILESS_MAIN(HistoryRecorderTest)
#include "tst_historyrecorder.moc"
