/*
 * Drives a RigRegistry with hand-made link events, so that no socket and no waiting is needed. A
 * test pushes batches through Fixture::apply(), moves the manual clock and calls checkSilence()
 * itself, then looks at the rows, the signal spies and the collected texts. Connection numbers are
 * chosen by the test and have to be announced with a Connected event before they report, as the
 * registry ignores reports on connections it does not know. A rig is followed by its RigKey, which
 * outlasts a reconnect, while ID and handle change with the connection.
 */
#include "tst_rigregistry.h"

#include "base/settingkeys.h"
#include "riglink/arptable.h"
#include "riglink/linklimits.h"
#include "riglink/linktexts.h"
#include "riglink/protocol.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(RigState)

namespace {

// The other builders leave peerIp unset, so the registry has to take a row's address from this
// event. Connections made without an ip argument share one address, which matters where the
// registry counts per address.
LinkEvent connected(ConnectionId connection, const QString& ip = u"10.0.0.5"_s)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Connected;
    e.connection = connection;
    e.peerIp = ip;
    return e;
}

// Events built from wire lines, so the cases read as what a rig sends.
LinkEvent status(ConnectionId connection, std::string_view line)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Status;
    e.connection = connection;
    e.status = parseStatus(line);
    return e;
}

LinkEvent config(ConnectionId connection, std::string_view line)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Config;
    e.connection = connection;
    e.config = parseRecordItems(line);
    return e;
}

LinkEvent disconnected(ConnectionId connection)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Disconnected;
    e.connection = connection;
    return e;
}

// One registry with its clock, and two lists that collect what it says: log for the run log texts,
// notes for the details signalled apart from them. Pass RigRegistry::ProvenSeconds to have a row's
// lines held back until a connection has lasted that long; with the default 0 they come with the
// report that gives the pcid.
struct Fixture {
    // Every line is seen at once; rigsGoneWithinAnIntervalAreOnlyCounted puts the interval back.
    explicit Fixture(int provenSeconds = 0)
    {
        registry.setProvenSeconds(provenSeconds);
        QObject::connect(&registry, &RigRegistry::logEntry, &registry,
                         [this](const QString& t) { log << t; });
        QObject::connect(&registry, &RigRegistry::logNote, &registry,
                         [this](const QString& t) { notes << t; });
    }
    void apply(const LinkBatch& batch) { registry.applyBatch(batch); }
    // A rig online on its own connection, from its own IP.
    RigKey online(ConnectionId connection, std::string_view line)
    {
        apply({connected(connection, u"10.0.0.%1"_s.arg(connection)), status(connection, line)});
        // The result is dereferenced unchecked, so the line has to be one that gives the
        // connection a row.
        return registry.findByConnection(connection)->key;
    }

    ManualClock clock;
    RigRegistry registry{clock};
    QStringList log;
    QStringList notes;
};

// Reads the first argument of each emission, in order of emission. Fits signals that lead with a
// RigKey; closeConnectionRequested leads with a ConnectionId and is read by hand.
QList<RigKey> keysOf(const QSignalSpy& spy)
{
    QList<RigKey> keys;
    for (const QList<QVariant>& args : spy)
        keys << args.at(0).value<RigKey>();
    return keys;
}

} // namespace

void RigRegistryTest::firstStatusCreatesRecord()
{
    Fixture f;
    QSignalSpy added(&f.registry, &RigRegistry::rigAdded);
    QSignalSpy online(&f.registry, &RigRegistry::rigOnline);

    f.apply({connected(1, u"10.0.0.5"_s)});
    // A peer that has said nothing is no rig yet.
    QCOMPARE(f.registry.size(), 0);
    // Its note waits until it says who it is.
    QVERIFY(f.notes.isEmpty());

    // The report comes 5 seconds after the connection, so the check of rig->time below shows that
    // the row takes the time of the report.
    f.clock.advance(5);
    f.apply({status(1, "<矿工:rig-01><总算力:30.5|1200><Shares:10|2><币种:ETH><KH:N><code:>"
                       "{%pcid:PC1!%version:4.6.1!}")});
    QCOMPARE(f.registry.size(), 1);
    QCOMPARE(keysOf(added), QList<RigKey>{f.registry.keys().at(0)});
    QCOMPARE(keysOf(online), keysOf(added));
    const RigRecord* rig = f.registry.findByConnection(1);
    QVERIFY(rig);
    QCOMPARE(rig->miner, u"rig-01"_s);
    QCOMPARE(rig->speed, u"30.5|1200"_s);
    QCOMPARE(rig->Shares, u"10|2"_s);
    QCOMPARE(rig->coin, u"ETH"_s);
    QCOMPARE(rig->card, u"N"_s);
    QCOMPARE(rig->pcid, u"PC1"_s);
    QCOMPARE(rig->version, u"4.6.1"_s);
    QCOMPARE(rig->IP, u"10.0.0.5"_s);
    QCOMPARE(rig->ID, 1);
    QCOMPARE(rig->handle, ConnectionId(1));
    QCOMPARE(rig->time, f.clock.now());
    QVERIFY(rig->online);
    // The empty code stands for mining, and it counts here since a speed came with it; without one
    // the row would be WaitingData (see states_data).
    QCOMPARE(rig->state, RigState::Mining);
    QCOMPARE(f.registry.onlineCount(), 1);
    QCOMPARE(f.log, QStringList{u"矿工：rig-01\r\n上线"_s});
    QCOMPARE(f.notes, (QStringList{u"Up{ID:1}"_s, u"Up{ID:1}，未找到历史记录"_s}));
}

void RigRegistryTest::laterReportUpdatesFields_data()
{
    QTest::addColumn<QByteArray>("later");
    QTest::addColumn<QStringList>("expected"); // miner, speed, GPU, pcid

    const QStringList first{u"rig-01"_s, u"30.5"_s, u"GPU0[65℃]"_s, u"PC1"_s};
    QTest::newRow("same values") << "<矿工:rig-01><总算力:30.5><GPU:GPU0[65℃]>{%pcid:PC1!}"_ba << first;
    QTest::newRow("absent fields kept")
        << "<总算力:31>"_ba << QStringList{u"rig-01"_s, u"31"_s, u"GPU0[65℃]"_s, u"PC1"_s};
    QTest::newRow("same length, other text")
        << "<总算力:30.6><GPU:GPU0[66℃]>"_ba << QStringList{u"rig-01"_s, u"30.6"_s, u"GPU0[66℃]"_s, u"PC1"_s};
    // ℃ is one QChar but three bytes in UTF-8, so positions in bytes and in characters part there.
    // The value held has 9 characters and 11 bytes, and the x added behind it must still be
    // noticed.
    QTest::newRow("differs after a character beyond ASCII")
        << "<GPU:GPU0[65℃]x>"_ba << QStringList{u"rig-01"_s, u"30.5"_s, u"GPU0[65℃]x"_s, u"PC1"_s};
    // A tag without value clears its field, while a tag that is absent (here the speed) leaves it
    // as it was.
    QTest::newRow("emptied") << "<矿工:><GPU:>"_ba << QStringList{QString(), u"30.5"_s, QString(), u"PC1"_s};
    QTest::newRow("invalid UTF-8 stored decoded")
        << "<矿工:a\xff>"_ba
        << QStringList{u"a"_s + QChar::ReplacementCharacter, u"30.5"_s, u"GPU0[65℃]"_s, u"PC1"_s};
    QTest::newRow("new pcid") << "{%pcid:PC2!}"_ba
                              << QStringList{u"rig-01"_s, u"30.5"_s, u"GPU0[65℃]"_s, u"PC2"_s};
}

void RigRegistryTest::laterReportUpdatesFields()
{
    QFETCH(QByteArray, later);
    QFETCH(QStringList, expected);
    Fixture f;
    f.online(1, "<矿工:rig-01><总算力:30.5><GPU:GPU0[65℃]>{%pcid:PC1!}");
    // Twice: a value decoded once must compare equal to the same bytes again.
    for (int round = 0; round < 2; ++round) {
        f.apply({status(1, std::string_view(later.constData(), std::size_t(later.size())))});
        const RigRecord* rig = f.registry.findByConnection(1);
        QCOMPARE((QStringList{rig->miner, rig->speed, rig->GPU, rig->pcid}), expected);
    }
    // A reconnect finds the record by the pcid it holds now.
    f.apply({disconnected(1), connected(2), status(2, "{%pcid:" + expected[3].toStdString() + "!}")});
    // In the row "new pcid" this fails if the registry still files the row under PC1: PC2 would
    // then find nothing and open a second row.
    QCOMPARE(f.registry.size(), 1);
}

void RigRegistryTest::states_data()
{
    QTest::addColumn<QByteArrayList>("reports");
    QTest::addColumn<RigState>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stoppedTexts");

    const QByteArray mining = "<矿工:r><总算力:30><code:>{%pcid:P!}";
    QTest::newRow("mining") << QByteArrayList{mining} << RigState::Mining << QString() << 0;
    // code is empty as in mining, but no speed has been heard, so the state is WaitingData.
    QTest::newRow("identity, no figures yet")
        << QByteArrayList{"<矿工:r><code:>{%pcid:P!}"} << RigState::WaitingData << u"等待数据"_s << 0;
    QTest::newRow("starting") << QByteArrayList{mining, "<code:zzqd>"} << RigState::Starting << u"正在启动"_s
                              << 0;
    QTest::newRow("waiting to start")
        << QByteArrayList{mining, "<code:ddqd>"} << RigState::WaitingStart << u"等待启动"_s << 0;
    QTest::newRow("waiting for data")
        << QByteArrayList{mining, "<code:ddsj>"} << RigState::WaitingData << u"等待数据"_s << 0;
    QTest::newRow("stopped, said once") << QByteArrayList{mining, "<code:yjtzwk>", "<code:yjtzwk>"}
                                        << RigState::Stopped << u"已经停止挖矿"_s << 1;
    QTest::newRow("no code keeps the state") << QByteArrayList{mining, "<code:yjtzwk>", "<总算力:0>"}
                                             << RigState::Stopped << u"已经停止挖矿"_s << 1;
    // The empty code in between takes the row back to Mining, so the second stop is a new change
    // and is written again.
    QTest::newRow("mining again") << QByteArrayList{mining, "<code:yjtzwk>", "<code:>", "<code:yjtzwk>"}
                                  << RigState::Stopped << u"已经停止挖矿"_s << 2;
    QTest::newRow("dklj from a live rig ignored")
        << QByteArrayList{mining, "<code:dklj>"} << RigState::Mining << QString() << 0;
    QTest::newRow("unknown word ignored")
        << QByteArrayList{mining, "<code:xyz>"} << RigState::Mining << QString() << 0;
}

void RigRegistryTest::states()
{
    QFETCH(QByteArrayList, reports);
    QFETCH(RigState, state);
    QFETCH(QString, text);
    QFETCH(int, stoppedTexts);
    Fixture f;
    f.apply({connected(1)});
    for (const QByteArray& report : reports)
        f.apply({status(1, std::string_view(report.constData(), std::size_t(report.size())))});
    const RigRecord* rig = f.registry.findByConnection(1);
    QVERIFY(rig && rig->online);
    QCOMPARE(rig->state, state);
    QCOMPARE(rigStateText(rig->state), text);
    QCOMPARE(f.log.count(u"矿工：r，已经停止挖矿"_s), stoppedTexts);
}

void RigRegistryTest::offlineKeepsRecord_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("name");

    QTest::newRow("miner name") << "<矿工:rig-01><总算力:1>{%pcid:P1!}"_ba << u"rig-01"_s;
    QTest::newRow("no miner name: the IP") << "<总算力:1>{%pcid:P1!}"_ba << u"10.0.0.1"_s;
}

void RigRegistryTest::offlineKeepsRecord()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, name);
    Fixture f;
    QSignalSpy offline(&f.registry, &RigRegistry::rigOffline);
    const RigKey key = f.online(1, std::string_view(report.constData(), std::size_t(report.size())));
    f.clock.advance(60);
    f.apply({disconnected(1)});

    const RigRecord* rig = f.registry.find(key);
    QVERIFY(rig);
    QVERIFY(!rig->online);
    QCOMPARE(rig->state, RigState::Disconnected);
    QCOMPARE(rig->outtime, f.clock.now());
    // A handle of 0 marks a row without connection, so the tests number connections from 1.
    QCOMPARE(rig->handle, ConnectionId(0));
    QCOMPARE(f.registry.findByConnection(1), nullptr);
    QCOMPARE(f.registry.onlineCount(), 0);
    QCOMPARE(keysOf(offline), QList<RigKey>{key});
    QCOMPARE(f.log, (QStringList{u"矿工："_s + name + u"\r\n上线"_s, name + u"\r\n与监控器断开连接"_s}));
    // The clock starts at 08:00:00 and was moved by 60 seconds, hence 08:01:00.
    QCOMPARE(f.notes.last(), u"Down{ID:1,out:2026-01-01 08:01:00}"_s);
}

void RigRegistryTest::reconnectFindsRecordByPcid()
{
    Fixture f;
    QSignalSpy added(&f.registry, &RigRegistry::rigAdded);
    // Up, report and down within one batch.
    f.apply({connected(1), status(1, "<矿工:rig-01><总算力:1>{%pcid:PC1!}"), disconnected(1)});
    const RigKey key = f.registry.keys().at(0);
    QVERIFY(!f.registry.find(key)->online);

    f.apply({connected(2, u"10.0.0.6"_s), status(2, "<矿工:rig-01b><总算力:2>{%pcid:PC1!}")});
    QCOMPARE(f.registry.keys(), std::vector<RigKey>{key});
    QCOMPARE(added.count(), 1);
    const RigRecord* rig = f.registry.find(key);
    QVERIFY(rig->online);
    QCOMPARE(rig->handle, ConnectionId(2));
    // ID and handle are those of the new connection; the key is what stays, so code that follows a
    // rig has to hold the key.
    QCOMPARE(rig->ID, 2);
    QCOMPARE(rig->IP, u"10.0.0.6"_s);
    QCOMPARE(rig->miner, u"rig-01b"_s);
    QCOMPARE(rig->state, RigState::Mining);
    QVERIFY(f.notes.contains(u"Up{ID:1,newID:2}"_s));

    // Another computer is another rig.
    f.online(3, "<矿工:rig-02><总算力:1>{%pcid:PC2!}");
    QCOMPARE(f.registry.size(), 2);
    QCOMPARE(f.registry.onlineCount(), 2);
}

void RigRegistryTest::hardwareIdentityTellsCopiedRigsApart()
{
    // A diskless farm: every rig boots one image and reports the same pcid.
    Fixture f;
    const QHash<QString, QString> arp{{u"10.0.0.1"_s, u"aa:aa:aa:aa:aa:01"_s},
                                      {u"10.0.0.2"_s, u"aa:aa:aa:aa:aa:02"_s},
                                      {u"10.0.0.3"_s, u"aa:aa:aa:aa:aa:03"_s},
                                      {u"10.0.0.12"_s, u"aa:aa:aa:aa:aa:02"_s}};
    f.registry.setHardwareLookup([&](const QString& ip) { return arp.value(ip); });
    f.registry.setHardwareIdentity(true);

    const RigKey a = f.online(1, "<矿工:a><总算力:1>{%pcid:IMG!}");
    const RigKey b = f.online(2, "<矿工:b><总算力:1>{%pcid:IMG!}");
    QVERIFY(a != b);
    QCOMPARE(f.registry.find(b)->hardwareAddress, u"aa:aa:aa:aa:aa:02"_s);
    // Now both rows are free and hold IMG, so the pcid alone could not tell which belongs to whom.
    f.apply({disconnected(1), disconnected(2)});

    // Rig b comes back under a new IP: its hardware address finds its row.
    f.apply({connected(12, u"10.0.0.12"_s), status(12, "<矿工:b><总算力:1>{%pcid:IMG!}")});
    QCOMPARE(f.registry.findByConnection(12)->key, b);
    // A third rig of the same image is not taken for rig a.
    f.apply({connected(3, u"10.0.0.3"_s), status(3, "<矿工:c><总算力:1>{%pcid:IMG!}")});
    // Row a is free and has the pcid that rig c reports, but the hardware addresses end in 01 and
    // 03, so c gets a third row.
    QCOMPARE(f.registry.size(), 3);
    QVERIFY(!f.registry.find(a)->online);
}

void RigRegistryTest::hardwareIdentityFallsBackToPcid()
{
    Fixture f;
    int lookups = 0;
    f.registry.setHardwareLookup([&](const QString&) {
        ++lookups;
        return QString(); // beyond the LAN, or not in the table
    });
    const RigKey key = f.online(1, "<矿工:a><总算力:1>{%pcid:PC1!}");
    QCOMPARE(lookups, 0); // off: never asked

    f.registry.setHardwareIdentity(true);
    f.apply({disconnected(1)});
    f.online(2, "<矿工:a><总算力:1>{%pcid:PC1!}");
    // One question for the one connection made since the setting went on. The answer is empty, so
    // the match falls back to PC1, which the row of connection 1 holds.
    QCOMPARE(lookups, 1);
    QCOMPARE(f.registry.findByConnection(2)->key, key);
    QCOMPARE(f.registry.size(), 1);
}

void RigRegistryTest::statusBeforeIdentity()
{
    Fixture f;
    QSignalSpy removed(&f.registry, &RigRegistry::rigRemoved);
    f.apply({connected(1), status(1, "<矿工:rig-01><总算力:1>{%pcid:PC1!}"), disconnected(1)});
    const RigKey old = f.registry.keys().at(0);

    // The rig reconnects, says what it does before saying who it is.
    f.apply({connected(2), status(2, "<矿工:rig-01><Shares:7><总算力:3>")});
    // Without a pcid the old row cannot be matched, even though the miner name is the same, so a
    // temporary row opens beside it.
    QCOMPARE(f.registry.size(), 2);
    const RigKey temporary = f.registry.findByConnection(2)->key;
    QVERIFY(temporary != old);

    // PC1 now leads to the old row. The connection moves there, the temporary row is removed, and
    // what it had heard is carried over: Shares 7 stays, speed goes from 3 to 4 by this report.
    f.apply({status(2, "<总算力:4>{%pcid:PC1!}")});
    QCOMPARE(f.registry.keys(), std::vector<RigKey>{old});
    QCOMPARE(keysOf(removed), QList<RigKey>{temporary});
    QCOMPARE(f.registry.find(temporary), nullptr);
    const RigRecord* rig = f.registry.findByConnection(2);
    QVERIFY(rig);
    QCOMPARE(rig->key, old);
    QVERIFY(rig->online);
    QCOMPARE(rig->Shares, u"7"_s); // what the temporary record had heard
    QCOMPARE(rig->speed, u"4"_s);
    QCOMPARE(rig->ID, 2);
    // Two rows were involved in the move but one rig is online; a count kept for both would show
    // as 2 here or as 1 after the disconnect below.
    QCOMPARE(f.registry.onlineCount(), 1);
    f.apply({disconnected(2)});
    QCOMPARE(f.registry.onlineCount(), 0);
    QVERIFY(!f.registry.find(old)->online);

    // With no earlier record the first record simply learns its pcid.
    const RigKey fresh = f.online(3, "<矿工:rig-09><总算力:1>");
    f.apply({status(3, "{%pcid:PC9!}")});
    QCOMPARE(f.registry.findByConnection(3)->key, fresh);
    QCOMPARE(f.registry.find(fresh)->pcid, u"PC9"_s);
    QCOMPARE(removed.count(), 1);
}

void RigRegistryTest::duplicateLivePcid()
{
    // A copied agent: two live connections claim one pcid. Neither takes the other's row.
    Fixture f;
    const RigKey a = f.online(1, "<矿工:a><总算力:1>{%pcid:DUP!}");
    const RigKey b = f.online(2, "<矿工:b><总算力:1>{%pcid:DUP!}");
    // The row of a pcid goes to a newcomer only while it is offline; here it is in use, so b gets
    // a row of its own.
    QVERIFY(a != b);
    QCOMPARE(f.registry.findByConnection(1)->miner, u"a"_s);
    QCOMPARE(f.registry.findByConnection(2)->miner, u"b"_s);
    QCOMPARE(f.registry.onlineCount(), 2);
    QVERIFY(f.notes.last().contains(LinkTexts::NoteDuplicateIdentity + u"DUP"_s));

    f.apply({disconnected(1)});
    QCOMPARE(f.registry.findByConnection(2)->key, b);
    // Reconnecting, the rig gets the row that is free.
    f.online(3, "<矿工:a><总算力:1>{%pcid:DUP!}");
    QCOMPARE(f.registry.findByConnection(3)->key, a);
    QCOMPARE(f.registry.size(), 2);

    // Both rows offline: the one that heard from the rig last is taken.
    f.clock.advance(10);
    // Row b is now heard from at 10 s, row a last at 0 s, so connection 4 gets b.
    f.apply({status(2, "<总算力:2>")});
    f.apply({disconnected(2), disconnected(3)});
    f.online(4, "<矿工:b><总算力:1>{%pcid:DUP!}");
    QCOMPARE(f.registry.findByConnection(4)->key, b);
    // And the other way round.
    f.online(5, "<矿工:a><总算力:1>{%pcid:DUP!}");
    f.clock.advance(10);
    // Now row a has the later report, at 20 s against 10 s for b. Row b's connection is named
    // first in both disconnect batches and the picks differ, so the order of leaving does not
    // decide.
    f.apply({status(5, "<总算力:2>")});
    f.apply({disconnected(4), disconnected(5)});
    f.online(6, "<矿工:a><总算力:1>{%pcid:DUP!}");
    QCOMPARE(f.registry.findByConnection(6)->key, a);
    QCOMPARE(f.registry.size(), 2);
}

// The limit is 180 seconds since the last data, and reaching it is not enough: at 180 a rig stays,
// at 181 it is silent. Both columns count from the start, so for the rows with data at 100 s the
// silence is 181 - 100 = 81 and 281 - 100 = 181 seconds.
void RigRegistryTest::silence_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("lastDataAt");
    QTest::addColumn<bool>("silent");

    QTest::newRow("180 s: not yet") << 180 << 0 << false;
    QTest::newRow("181 s: silent") << 181 << 0 << true;
    QTest::newRow("data at 100 s keeps it") << 181 << 100 << false;
    QTest::newRow("data at 100 s, checked at 281 s") << 281 << 100 << true;
}

void RigRegistryTest::silence()
{
    QFETCH(int, seconds);
    QFETCH(int, lastDataAt);
    QFETCH(bool, silent);
    Fixture f;
    QSignalSpy silentSpy(&f.registry, &RigRegistry::rigSilent);
    QSignalSpy closeSpy(&f.registry, &RigRegistry::closeConnectionRequested);
    const QDateTime start = f.clock.now();
    const RigKey key = f.online(1, "<矿工:rig-01><总算力:1>{%pcid:P1!}");
    if (lastDataAt > 0) {
        f.clock.set(start.addSecs(lastDataAt));
        f.apply({status(1, "<总算力:2>")});
    }
    f.clock.set(start.addSecs(seconds));

    const QList<RigKey> found = f.registry.checkSilence();
    const RigRecord* rig = f.registry.find(key);
    QCOMPARE(found, silent ? QList<RigKey>{key} : QList<RigKey>{});
    QCOMPARE(keysOf(silentSpy), found);
    QCOMPARE(rig->online, !silent);
    QCOMPARE(f.registry.onlineCount(), silent ? 0 : 1);
    if (!silent) {
        QCOMPARE(closeSpy.count(), 0);
        return;
    }
    QCOMPARE(rig->state, RigState::Disconnected);
    QCOMPARE(rig->outtime, f.clock.now());
    QCOMPARE(f.log.last(), u"矿工：rig-01，已经超过三分钟没有数据更新"_s);
    // The registry does not wait for the close: the row is offline already, and the signal asks
    // for the connection to be ended.
    QCOMPARE(closeSpy.count(), 1);
    QCOMPARE(closeSpy.at(0).at(0).value<ConnectionId>(), ConnectionId(1));
    // What the old connection still sends before it closes changes nothing.
    f.apply({status(1, "<总算力:3>"), disconnected(1)});
    QVERIFY(!f.registry.find(key)->online);
    QCOMPARE(rig->speed, lastDataAt > 0 ? u"2"_s : u"1"_s);
    QCOMPARE(f.registry.onlineCount(), 0);
}

void RigRegistryTest::silentPendingConnectionDropped()
{
    Fixture f;
    QSignalSpy closeSpy(&f.registry, &RigRegistry::closeConnectionRequested);
    f.apply({connected(1)});
    // The same limit holds for a connection that has said nothing yet: kept at 180 seconds,
    // dropped at 181, although it has no row to mark.
    f.clock.advance(180);
    f.registry.checkSilence();
    QCOMPARE(closeSpy.count(), 0);
    f.clock.advance(1);
    f.registry.checkSilence();
    QCOMPARE(closeSpy.count(), 1);
    QCOMPARE(closeSpy.at(0).at(0).value<ConnectionId>(), ConnectionId(1));
    QVERIFY(f.notes.last().startsWith(u"Down{ID:1,"_s));
    // The connection is forgotten with the request to close it, so a late introduction opens no
    // row.
    f.apply({status(1, "<矿工:late><总算力:1>"), disconnected(1)});
    QCOMPARE(f.registry.size(), 0);
}

void RigRegistryTest::removeOnlyOffline()
{
    Fixture f;
    QSignalSpy removed(&f.registry, &RigRegistry::rigRemoved);
    const RigKey key = f.online(1, "<矿工:rig-01><总算力:1>{%pcid:P1!}");
    QVERIFY(!f.registry.remove(key));
    QCOMPARE(f.registry.size(), 1);
    QCOMPARE(removed.count(), 0);

    f.apply({disconnected(1)});
    QVERIFY(f.registry.remove(key));
    QCOMPARE(keysOf(removed), QList<RigKey>{key});
    QCOMPARE(f.registry.find(key), nullptr);
    QCOMPARE(f.registry.size(), 0);
    QCOMPARE(f.notes.last(), u"Del{ID:1}"_s);
    QVERIFY(!f.registry.remove(key));
    QVERIFY(!f.registry.remove(RigKey(999)));
}

void RigRegistryTest::configFillsFields()
{
    Fixture f;
    QSignalSpy received(&f.registry, &RigRegistry::configReceived);
    const RigKey key = f.online(1, "<矿工:rig-01><总算力:1>");
    // The record also carries miner, which a config must not change, and unknown, which has no
    // field and is passed over.
    f.apply({config(1, "%wallet:0xabc!%mpool:星火广东!%mnode:eth.f2pool.com:8008!"
                       "%pool:stratum+tcp://eth.f2pool.com:8008!%ddpool:sia!%miner:other!%unknown:x!"
                       "%Strength:6级（默认）!%startup:1!%Autoopen:0!%senior:-dcri 30!%minspeed:25!")});
    QCOMPARE(keysOf(received), QList<RigKey>{key});
    const RigRecord* rig = f.registry.find(key);
    QCOMPARE(rig->config.wallet, u"0xabc"_s);
    QCOMPARE(rig->config.mpool, u"星火广东"_s);
    QCOMPARE(rig->config.mnode, u"eth.f2pool.com:8008"_s);
    QCOMPARE(rig->config.pool, u"stratum+tcp://eth.f2pool.com:8008"_s);
    QCOMPARE(rig->config.ddpool, u"sia"_s);
    QCOMPARE(rig->config.Strength, u"6级（默认）"_s);
    QCOMPARE(rig->config.startup, u"1"_s);
    QCOMPARE(rig->config.Autoopen, u"0"_s);
    QCOMPARE(rig->config.senior, u"-dcri 30"_s);
    QCOMPARE(rig->config.minspeed, u"25"_s);
    QCOMPARE(rig->miner, u"rig-01"_s); // the name comes from status lines only

    // A record without some keys changes only the ones it carries.
    f.apply({config(1, "%wallet:0xdef!")});
    // The row is updated in place, so the pointer taken before this batch shows the new value.
    QCOMPARE(rig->config.wallet, u"0xdef"_s);
    QCOMPARE(rig->config.mpool, u"星火广东"_s);
    // A connection that never reported has no record to fill.
    f.apply({connected(5), config(5, "%wallet:0x1!")});
    QCOMPARE(received.count(), 2);
    QCOMPARE(f.registry.size(), 1);
}

void RigRegistryTest::totalsByCoin()
{
    Fixture f;
    // Numbered from 1 in this order, which the connection numbers further down refer to: 1 to 3
    // are ETH, 4 to 8 ETC, 9 XMR, 10 ZEC. They report no pcid, so a row goes with its connection.
    const char* rigs[] = {
        "<币种:ETH><总算力:30.5>", "<币种:ETH><总算力:20|1000>", "<币种:ETH|SC><总算力:10|500>",
        "<币种:ETC><总算力:abc>",  "<币种:ETC><总算力:-5>",      "<币种:ETC><总算力:nan>",
        "<币种:ETC><总算力:inf>",  "<币种:ETC><总算力: 12.5 >",  "<币种:XMR><总算力:1e999>",
        "<币种:ZEC><总算力:300>",
    };
    ConnectionId connection = 0;
    for (const char* rig : rigs)
        f.online(++connection, rig);
    f.apply({disconnected(connection)}); // the ZEC rig is offline: not counted, not listed

    // ETH is 30.5 + 20 + 10: of values joined by | the first counts, for coin and speed alike. ETC
    // is 12.5 from rig 8, blanks around it allowed, while text, a negative figure, nan and inf add
    // nothing. 1e999 does not fit a double and counts as 0, but its coin is listed.
    const QMap<QString, double> expected{{u"ETH"_s, 60.5}, {u"ETC"_s, 12.5}, {u"XMR"_s, 0.0}};
    QCOMPARE(f.registry.totalsByCoin(), expected);

    // The totals follow each change, not a recount: a new figure, another
    // coin, a rig gone, a rig back.
    f.apply({status(1, "<总算力:40.5>"), status(8, "<币种:ETH>"), disconnected(9)});
    // ETH is 40.5 + 20 + 10 + 12.5 = 83, the last being rig 8 under its new coin. ETC stays at 0
    // because rigs 4 to 7 are online; XMR left with its one rig. The figures are multiples of a
    // quarter and so add up exactly in a double, as comparing the maps needs.
    QCOMPARE(f.registry.totalsByCoin(), (QMap<QString, double>{{u"ETH"_s, 83.0}, {u"ETC"_s, 0.0}}));
    f.apply({disconnected(1), disconnected(2), disconnected(3), disconnected(8)});
    QCOMPARE(f.registry.totalsByCoin(), (QMap<QString, double>{{u"ETC"_s, 0.0}}));
    f.online(20, "<币种:ZEC><总算力:300.25>");
    QCOMPARE(f.registry.totalsByCoin(), (QMap<QString, double>{{u"ETC"_s, 0.0}, {u"ZEC"_s, 300.25}}));
}

void RigRegistryTest::namelessRowLeavesWhenOffline_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("connection closed") << u"closed"_s;
    QTest::newRow("silent three minutes") << u"silent"_s;
    QTest::newRow("service stopped") << u"stopped"_s;
}

void RigRegistryTest::namelessRowLeavesWhenOffline()
{
    // A row without a pcid can never be found again: each such connection
    // would leave one for good. It goes when its rig goes; its lines are only
    // counted, and told once a minute per address.
    QFETCH(QString, how);
    Fixture f;
    // A rig lost to the silence check is told by rigSilent, the two other ways by rigOffline, so
    // the spy depends on the row.
    QSignalSpy offline(&f.registry, how == u"silent" ? &RigRegistry::rigSilent : &RigRegistry::rigOffline);
    QSignalSpy removed(&f.registry, &RigRegistry::rigRemoved);
    const RigKey named = f.online(1, "<矿工:a><总算力:1>{%pcid:A!}");
    const RigKey nameless = f.online(2, "<矿工:b><总算力:1>");
    if (how == u"closed") {
        f.apply({disconnected(1), disconnected(2)});
        QVERIFY(f.log.contains(u"a\r\n与监控器断开连接"_s));
        QCOMPARE(f.registry.invalidConnections(), quint64(1));
        // Counting and telling are apart: the count has risen at once, but the text comes from a
        // silence check once InvalidSummarySeconds have passed.
        f.clock.advance(RigRegistry::InvalidSummarySeconds);
        f.registry.checkSilence();
    } else if (how == u"silent") {
        f.clock.advance(181);
        f.registry.checkSilence();
        QCOMPARE(f.registry.invalidConnections(), quint64(1));
        f.clock.advance(RigRegistry::InvalidSummarySeconds);
        f.registry.checkSilence();
    } else {
        f.registry.markAllOffline();
    }
    QCOMPARE(keysOf(offline), (QList<RigKey>{named, nameless}));
    QCOMPARE(keysOf(removed), QList<RigKey>{nameless});
    // The fixture's 0 seconds would let lines out at once, yet those of a row without pcid are
    // held back: neither the name b nor ID:2 may show up in a text.
    for (const QString& line : f.log + f.notes)
        QVERIFY2(!line.contains(u"b\r\n"_s) && !line.contains(u"ID:2"_s), qPrintable(line));
    if (how != u"stopped")
        QVERIFY(f.log.contains(u"来自 10.0.0.2 的连接未报告矿机身份即断开：1 个无效连接"_s));
    QCOMPARE(f.registry.keys(), std::vector<RigKey>{named});
    QCOMPARE(f.registry.find(nameless), nullptr);
}

void RigRegistryTest::rigsGoneWithinAnIntervalAreOnlyCounted()
{
    // A flood of rigs that say who they are and leave at once would push the
    // operator's history out of the run log: a row writes its lines only once
    // a connection of it has lasted one report interval.
    Fixture f(RigRegistry::ProvenSeconds);
    const auto cycle = [&f](ConnectionId c, int seconds) {
        f.apply({connected(c, u"10.0.0.9"_s), status(c, "<矿工:flood><总算力:1>{%pcid:F!}")});
        f.clock.advance(seconds);
        f.apply({disconnected(c)});
    };
    // The first visit lasts one second less than the interval, the other 49 one second each. With
    // the 10 seconds the text below names, that is 9 + 49 = 58 seconds in all: well over one
    // interval, so visits must not add up, and under the minute after which they are told.
    for (ConnectionId c = 1; c <= 50; ++c)
        cycle(c, c == 1 ? RigRegistry::ProvenSeconds - 1 : 1);
    QCOMPARE(f.log, QStringList());
    QCOMPARE(f.notes, QStringList());
    QCOMPARE(f.registry.invalidConnections(), quint64(50));
    f.registry.checkSilence(); // a minute has not passed since the first
    QCOMPARE(f.log, QStringList());
    f.clock.advance(RigRegistry::InvalidSummarySeconds);
    f.registry.checkSilence();
    QCOMPARE(f.log, QStringList{u"来自 10.0.0.9 的矿机上线不足 10 秒即断开：50 个无效连接"_s});
    f.log.clear();

    // The rig stays one interval: everything it said is written, in order,
    // on its report or on the timer, whichever comes first.
    f.online(100, "<矿工:flood><总算力:1>{%pcid:F!}");
    f.clock.advance(RigRegistry::ProvenSeconds);
    QVERIFY(f.log.isEmpty());
    f.registry.checkSilence();
    QCOMPARE(f.log, QStringList{u"矿工：flood\r\n上线"_s});
    // The notes were held back with the line. 50 visits used up the IDs 1 to 50, so this
    // connection is 51 although its ConnectionId is 100, and the second note gives the row's ID
    // before and after.
    QCOMPARE(f.notes, (QStringList{u"Up{ID:51}"_s, u"Up{ID:50,newID:51}"_s}));

    // From then on the row is a real rig's: a short visit is written as it happens.
    f.apply({disconnected(100)});
    // One second is far less than the interval, but the row has proven itself with connection 100,
    // so both lines of this visit are written and it is not counted as invalid.
    cycle(101, 1);
    QCOMPARE(f.log.count(u"flood\r\n与监控器断开连接"_s), 2);
    QCOMPARE(f.registry.invalidConnections(), quint64(50));
    // Also when it says who it is only in its second report.
    f.apply({connected(102, u"10.0.0.9"_s), status(102, "<矿工:flood><总算力:1>")});
    QCOMPARE(f.log.count(u"矿工：flood\r\n上线"_s), 2);
    f.apply({status(102, "{%pcid:F!}")});
    QCOMPARE(f.log.count(u"矿工：flood\r\n上线"_s), 3);
}

void RigRegistryTest::fullRegistryMakesRoomForNewRigs()
{
    Fixture f;
    f.registry.setNewRigsPerAddressPerHour(SettingKeys::NewRigsPerAddressPerHour.max); // every rig below comes from one address
    QSignalSpy closeSpy(&f.registry, &RigRegistry::closeConnectionRequested);
    QSignalSpy removed(&f.registry, &RigRegistry::rigRemoved);
    LinkBatch batch;
    // Fills the registry to its limit in one batch, with connected() giving the same address to
    // all. The pcid is P and the connection number, so rig 6 has P6, which is used again below.
    for (ConnectionId c = 1; c <= ConnectionId(RigRegistry::MaxRigs); ++c) {
        batch.push_back(connected(c));
        const std::string line = "<矿工:r><总算力:1>{%pcid:P" + std::to_string(c) + "!}";
        batch.push_back(status(c, line));
    }
    f.apply(batch);
    QCOMPARE(f.registry.size(), RigRegistry::MaxRigs);
    const auto keyOf = [&f](ConnectionId c) {
        return f.registry.findByConnection(c)->key;
    };
    const RigKey longOnline = keyOf(1), moreReports = keyOf(2), fewReports = keyOf(3), shortOnline = keyOf(4),
                 heardLater = keyOf(5), known = keyOf(6);
    const auto reports = [&f](ConnectionId c, int n) {
        for (int i = 0; i < n; ++i)
            f.apply({status(c, "<总算力:2>")});
    };
    // Online 1 min with many reports; 2 min with 3 reports, heard from at 0 or at 1 min; 2 min with 1.
    reports(4, 9);
    reports(2, 2);
    // With its report at arrival, rig 4 has 10 reports, rigs 2 and 5 end up with 3, rig 3 has 1;
    // rig 5's last two come a minute later than rig 2's.
    f.clock.advance(60);
    reports(5, 2);
    f.apply({disconnected(4)});
    f.clock.advance(60);
    f.apply({disconnected(2), disconnected(3), disconnected(5), disconnected(6)});
    // Online 10 minutes: a real rig, whatever else.
    f.clock.advance(8 * 60);
    f.apply({disconnected(1)});

    // A rig that has a row still finds it.
    ConnectionId next = ConnectionId(RigRegistry::MaxRigs) + 1;
    f.apply({connected(next), status(next, "<矿工:r><总算力:1>{%pcid:P6!}")});
    QCOMPARE(f.registry.findByConnection(next)->key, known);
    QVERIFY(removed.isEmpty());

    // New rigs take the rows with the least evidence of a rig, in order; then none is left.
    for (int n = 1; n <= 5; ++n) {
        ++next;
        const std::string line =
            "<矿工:new" + std::to_string(n) + "><总算力:1>{%pcid:NEW" + std::to_string(n) + "!}";
        f.apply({connected(next), status(next, line)});
    }
    // Time online weighs first: rig 4 goes before the others with one minute, in spite of 10
    // reports. Among those with two minutes, fewer reports go first (1 before 3), and at 3 each
    // the one heard from longer ago. Row 6 is not among them because its rig is back online.
    QCOMPARE(keysOf(removed), (QList<RigKey>{shortOnline, fewReports, moreReports, heardLater}));
    QCOMPARE(f.registry.size(), RigRegistry::MaxRigs);
    QVERIFY(f.registry.find(longOnline));
    QCOMPARE(f.registry.findByConnection(next - 1)->miner, u"new4"_s);
    // The fifth new rig is refused: the one offline row left is that of rig 1, whose 10 minutes
    // protect it. The connection is asked to close and gets no row.
    QCOMPARE(f.registry.findByConnection(next), nullptr);
    QCOMPARE(closeSpy.count(), 1);
    QCOMPARE(closeSpy.at(0).at(0).value<ConnectionId>(), next);
    QCOMPARE(f.log.count(LinkTexts::RegistryFull.arg(RigRegistry::MaxRigs)), 1);

    // Room made by the operator takes the next new rig.
    QVERIFY(f.registry.remove(longOnline));
    ++next;
    f.apply({connected(next), status(next, "<矿工:new5><总算力:1>{%pcid:NEW5!}")});
    QCOMPARE(f.registry.findByConnection(next)->miner, u"new5"_s);
    QCOMPARE(f.registry.size(), RigRegistry::MaxRigs);

    // Said once the episode is over (a silence check without new removals): how many and from where.
    f.registry.checkSilence();
    const QString evicted =
        LinkTexts::RowsEvicted.arg(4).arg(LinkTexts::RowsEvictedFrom.arg(u"10.0.0.5"_s).arg(4));
    QCOMPARE(f.log.count(evicted), 0);
    // The second check finds no new removals, which ends the episode; the third must not write the
    // line again.
    f.registry.checkSilence();
    f.registry.checkSilence();
    QCOMPARE(f.log.count(evicted), 1);
}

void RigRegistryTest::newRigBudgetPerAddress()
{
    Fixture f;
    f.registry.setNewRigsPerAddressPerHour(3);
    QSignalSpy closeSpy(&f.registry, &RigRegistry::closeConnectionRequested);
    const QString nat = u"10.0.0.9"_s;
    ConnectionId next = 0;
    // One rig from an address; true when it got a row.
    const auto arrives = [&](const QString& ip, const std::string& line) {
        ++next;
        f.apply({connected(next, ip), status(next, line)});
        return f.registry.findByConnection(next) != nullptr;
    };
    const QString said = LinkTexts::NewRigBudget.arg(nat).arg(3).arg(
        SettingKeys::NewRigsPerAddressPerHour.section, SettingKeys::NewRigsPerAddressPerHour.key);
    for (int n = 1; n <= 3; ++n)
        QVERIFY(arrives(nat, "<矿工:a><总算力:1>{%pcid:A" + std::to_string(n) + "!}"));
    // Going offline gives nothing back: row A1 is free, yet A4 is refused because three new rigs
    // came from here in this hour.
    f.apply({disconnected(1)});
    QVERIFY(!arrives(nat, "<矿工:a><总算力:1>{%pcid:A4!}"));
    QCOMPARE(closeSpy.count(), 1);
    QVERIFY(!arrives(nat, "<矿工:a><总算力:1>{%pcid:A5!}"));
    QCOMPARE(f.log.count(said), 1);
    // A rig the registry knows is not new; one without identity leaves with its connection;
    // another address has its own budget.
    QVERIFY(arrives(nat, "<矿工:a><总算力:1>{%pcid:A1!}"));
    QVERIFY(arrives(nat, "<矿工:nameless><总算力:1>"));
    QVERIFY(arrives(u"10.0.0.10"_s, "<矿工:b><总算力:1>{%pcid:B1!}"));
    QCOMPARE(f.registry.size(), 5);

    // The next hour brings a new budget, and the run log says it again when it runs out.
    f.clock.advance(3600);
    for (int n = 6; n <= 8; ++n)
        QVERIFY(arrives(nat, "<矿工:a><总算力:1>{%pcid:A" + std::to_string(n) + "!}"));
    QVERIFY(!arrives(nat, "<矿工:a><总算力:1>{%pcid:A9!}"));
    QCOMPARE(f.log.count(said), 2);
}

void RigRegistryTest::oneChangeSignalPerBatch()
{
    Fixture f;
    QSignalSpy changed(&f.registry, &RigRegistry::rigsChanged);
    QSignalSpy count(&f.registry, &RigRegistry::onlineCountChanged);
    f.apply({connected(1), connected(2), status(1, "<矿工:a><总算力:1>"), status(2, "<矿工:b><总算力:1>"),
             status(1, "<总算力:2>"), config(1, "%wallet:x!")});
    QCOMPARE(changed.count(), 1);
    QList<RigKey> keys = changed.at(0).at(0).value<QList<RigKey>>();
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, QList<RigKey>(f.registry.keys().begin(), f.registry.keys().end()));
    // Two rigs came online in the batch, but the count is told once, with its final value 2 and no
    // 1 before it.
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.at(0).at(0).toInt(), 2);

    // A batch that touches no rig says nothing.
    f.apply({connected(3)});
    QCOMPARE(changed.count(), 1);
}

void RigRegistryTest::markAllOffline()
{
    Fixture f;
    QSignalSpy offline(&f.registry, &RigRegistry::rigOffline);
    const RigKey a = f.online(1, "<矿工:a><总算力:1>{%pcid:A!}");
    const RigKey b = f.online(2, "<矿工:b><总算力:1>{%pcid:B!}");
    // Connection 3 has not reported, so it has no row and gives no rigOffline; it has to be
    // forgotten all the same.
    f.apply({connected(3)});

    f.registry.markAllOffline();
    QCOMPARE(f.registry.onlineCount(), 0);
    QCOMPARE(keysOf(offline), (QList<RigKey>{a, b}));
    for (RigKey key : {a, b}) {
        QCOMPARE(f.registry.find(key)->state, RigState::Disconnected);
        QCOMPARE(f.registry.find(key)->handle, ConnectionId(0));
    }
    QCOMPARE(f.registry.findByConnection(1), nullptr);
    // The waiting connection is gone too.
    f.apply({status(3, "<矿工:c><总算力:1>")});
    QCOMPARE(f.registry.size(), 2);
}

void RigRegistryTest::arpTable_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("address");

    QTest::newRow("complete entry") << u"192.168.1.21"_s << u"aa:bb:cc:dd:ee:15"_s;
    QTest::newRow("upper case read as lower case") << u"192.168.1.1"_s << u"aa:bb:cc:dd:ee:01"_s;
    // Flags in the ARP table are bits: 0x2 marks a complete entry and 0x6 a complete and permanent
    // one, so testing for equality with 0x2 would lose this row.
    QTest::newRow("permanent entry") << u"192.168.1.22"_s << u"aa:bb:cc:dd:ee:16"_s;
    // The table has a line for this IP, but without the complete bit its address column holds
    // nothing usable.
    QTest::newRow("incomplete entry") << u"192.168.1.20"_s << QString();
    QTest::newRow("unknown IP") << u"192.168.1.99"_s << QString();
    QTest::newRow("IPv6 peer") << u"::1"_s << QString();
}

void RigRegistryTest::arpTable()
{
    QFETCH(QString, ip);
    QFETCH(QString, address);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"arp"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Laid out as Linux prints it: a header line, then columns parted by blanks. The last line has
    // too few columns and has to be passed over.
    file.write("IP address       HW type     Flags       HW address            Mask     Device\n"
               "192.168.1.1      0x1         0x2         AA:BB:CC:DD:EE:01     *        eth0\n"
               "192.168.1.20     0x1         0x0         00:00:00:00:00:00     *        eth0\n"
               "192.168.1.21     0x1         0x2         aa:bb:cc:dd:ee:15     *        eth0\n"
               "192.168.1.22     0x1         0x6         aa:bb:cc:dd:ee:16     *        eth1\n"
               "garbage\n");
    // Closing writes out what QFile still buffers; the lookups below open the file by its path.
    file.close();
    QCOMPARE(hardwareAddressFor(ip, path), address);
    ArpCache cache(path);
    QCOMPARE(cache.lookup(ip), address);
    // A table that cannot be opened gives an empty address, the same answer as for an unknown IP.
    QCOMPARE(hardwareAddressFor(ip, dir.filePath(u"missing"_s)), QString());
}
