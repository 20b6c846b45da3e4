// The status uploads against the loopback push service: what the hourly
// summary and the per-rig uploads carry, how many are in flight, what a slow
// or failing service does to the rounds, and when nothing may be sent.

#include "base/cp936.h"
#include "base/logfile.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "push/machineid.h"
#include "push/pushconfig.h"
#include "push/pushtexts.h"
#include "push/statusuploads.h"
#include "riglink/farmtotals.h"
#include "riglink/rigregistry.h"
#include "support/loopbackpushservice.h"
#include "support/manualclock.h"
#include "web/webclient.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Push = LoopbackPushService;

// A registry fed with link events, the uploads over it, a loopback push
// service and a log file to read back. Push is configured and bound unless a
// test says otherwise; each test starts the service when its rigs are there.
struct UploadFarm {
    // qFatal() ends the whole test program, because a QVERIFY here would only leave the
    // constructor and the test would run on without a service. Tests that want push unbound or
    // unconfigured overwrite these settings before startService().
    UploadFarm()
    {
        log.setLogFile(&logFile);
        if (!push.start())
            qFatal("the loopback push service cannot listen");
        push.configure(settings);
        settings.setFlag(SettingKeys::WeChatRegistered, true);
    }

    // A rig on a connection of its own; its pcid is "PC-" + name unless given.
    RigKey connect(const QString& name, const QString& coin = u"ETH"_s, const QString& speed = u"30"_s,
                   const QString& gpu = u"GPU0[60℃（55）,30Mh/s]"_s, const QString& pcid = QString())
    {
        // Numbers start at 1 and are never reused, so a rig that connects again gets a new
        // connection. The number is also the last part of the peer address, so one farm can hold
        // at most 254 valid ones.
        const ConnectionId connection = ++m_connections;
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        up.peerIp = u"10.0.0.%1"_s.arg(connection);
        LinkEvent report;
        report.connection = connection;
        report.status.set(StatusField::Miner, name);
        report.status.set(StatusField::Speed, speed);
        report.status.set(StatusField::Gpu, gpu);
        report.status.set(StatusField::Coin, coin);
        report.status.set(StatusField::Card, u"N");
        report.status.set(StatusField::Code, u"");
        // The default pcid follows from the name, so connecting the same name twice gives the same
        // pcid. statusOfEachRig() relies on this: "back" connects twice and still counts as one
        // rig.
        report.status.set(StatusField::Pcid, pcid.isEmpty() ? u"PC-"_s + name : pcid);
        // The link comes up before its first report, in one batch. The lookup is dereferenced
        // unchecked, so the batch has to leave a rig on this connection.
        registry.applyBatch({up, report});
        return registry.findByConnection(connection)->key;
    }
    // Another report of an online rig (keeps it from falling silent).
    void report(RigKey key)
    {
        // Repeats the speed the rig already has, so that the report changes none of the figures a
        // test compares. The key must still be in the registry, as find() is not checked.
        LinkEvent report;
        report.connection = registry.find(key)->handle;
        report.status.set(StatusField::Speed, registry.find(key)->speed);
        registry.applyBatch({report});
    }
    void drop(RigKey key)
    {
        // The rig stays in the registry after this and is uploaded as "offline"; only
        // registry.remove() takes it out.
        LinkEvent down;
        down.kind = LinkEvent::Kind::Disconnected;
        down.connection = registry.find(key)->handle;
        registry.applyBatch({down});
    }
    QList<RigKey> connectMany(int count)
    {
        // Names count from 1 and keys from 0: keys[4] is "rig5", so keys.mid(4) of eight rigs is
        // rig5 to rig8.
        QList<RigKey> keys;
        for (int i = 1; i <= count; ++i)
            keys << connect(u"rig%1"_s.arg(i));
        return keys;
    }

    void startService() { uploads.setServiceRunning(true); }
    // Moves the clock on and lets the uploads look at it, as their timer does.
    void after(qint64 seconds)
    {
        // No real time passes, and the uploads look once per call however far the clock jumps: 60
        // minutes in one call start one round, not several. Requests and answers still need the
        // event loop, which is why most checks after a jump are QTRY_ ones.
        clock.advance(seconds);
        uploads.checkDue();
    }
    void afterMinutes(int minutes) { after(qint64(minutes) * 60); }

    // These lists grow over the whole test, so later checks compare running totals: 6 after one
    // round of six rigs, 12 after two.
    QList<QUrlQuery> rigQueries() const { return push.queries(Push::RigPath); }
    QList<QUrlQuery> summaries() const { return push.queries(Push::SummaryPath); }
    // Counts requests on every path, so 0 means that neither a summary nor a rig upload arrived.
    int requestCount() { return int(push.server().requests().size()); }

    int runLogCount(const QString& text) const
    {
        int count = 0;
        for (const RunLogEntry& e : log.entries())
            count += e.text == text ? 1 : 0;
        return count;
    }
    QStringList logFileLines() const
    {
        // Read afresh on each call, and a file that cannot be opened gives an empty list, so QTRY_
        // checks can poll before the first line is written.
        QFile file(logFile.path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = Cp936::decode(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Drops the text before the first tab and keeps later tabs. A line without a tab becomes
        // an empty string but still counts as a line.
        for (QString& line : lines)
            line = line.section(u'\t', 1); // without the time
        return lines;
    }

    // The order of these members matters. Each is built from ones above it: the directory gives
    // the paths, and the uploads take the registry, settings, client, clock and log. Destruction
    // runs the other way, so the uploads go first and the directory last, after the log file.
    QTemporaryDir dir;
    Settings settings{dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s)};
    ManualClock clock;
    RigRegistry registry{clock};
    LogFile logFile{dir.filePath(u"LanmaiMonitor.log"_s)};
    RunLog log{clock};
    Push push;
    WebClient web{clock};
    StatusUploads uploads{registry, settings, web, clock, log, MachineId::of()};

private:
    ConnectionId m_connections = 0;
};

// Keeps the order and any duplicates, so comparing the result with a list also shows a key that
// moved or was sent twice.
QStringList keysOf(const QUrlQuery& query)
{
    QStringList keys;
    for (const auto& [key, value] : query.queryItems())
        keys << key;
    return keys;
}

// A missing key and an empty value both give an empty string, so tests check keysOf() as well. Of
// duplicate keys, the first one's value is returned.
QString valueOf(const QUrlQuery& query, const QString& key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// The order is part of what is tested, and rigUploadCarriesTheRecord() pairs its expected values
// with it by index. "miner" has to stay last: the UTF-8 check takes the last part of the raw query
// and cuts off the six characters of "miner=".
const QStringList RigKeys{u"code"_s,    u"pcid"_s,     u"status"_s,  u"GPU"_s,    u"speed"_s,
                          u"Shares"_s,  u"Rejected"_s, u"newtime"_s, u"delay"_s,  u"coin"_s,
                          u"version"_s, u"card"_s,     u"pool"_s,    u"ddpool"_s, u"miner"_s};

} // namespace

// Each test builds its own UploadFarm, so no clock, registry, log or request list carries over
// from one test or data row to the next.
class StatusUploadsTest : public QObject {
    Q_OBJECT
private slots:
    void summaryHasTheStatusBarFigures();
    void rigUploadCarriesTheRecord();
    void oddValuesArePercentEncoded_data();
    void oddValuesArePercentEncoded();
    void statusOfEachRig();
    void neverMoreThanFourInFlight();
    void slowRoundLetsTheNextPass();
    void failuresGoToTheLogFileOnly();
    void nothingWithoutBindingOrAddress_data();
    void nothingWithoutBindingOrAddress();
    void settingsTakeEffectWithoutRestart();
    void rigsRemovedDuringARound();
};

// The expected figures come from these six rigs. ETH is 30 + 100.5 = 130.5, ETC is 12.004 shown as
// 12, and XMR is 0 because its only rig is offline. The miner count is 5: the BTG rig counts
// although its speed "fast" is no number.
void StatusUploadsTest::summaryHasTheStatusBarFigures()
{
    UploadFarm farm;
    farm.connect(u"a"_s, u"ETH"_s, u"30"_s);
    farm.connect(u"dual"_s, u"ETH"_s, u"100.5|2000"_s); // the main coin's part counts
    farm.connect(u"c"_s, u" etc"_s, u"12.004"_s);       // as the status bar reads the coin
    farm.connect(u"z"_s, u"ZEC"_s, u"11455.4"_s);
    farm.connect(u"b"_s, u"BTG"_s, u"fast"_s);
    farm.drop(farm.connect(u"x"_s, u"XMR"_s, u"500"_s)); // offline: not counted
    farm.startService();

    farm.afterMinutes(59);
    farm.afterMinutes(1);
    QTRY_COMPARE(farm.summaries().size(), 1);
    const QUrlQuery summary = farm.summaries().constFirst();
    QCOMPARE(keysOf(summary), (QStringList{u"code"_s, u"miner"_s, u"ZEC"_s, u"ETH"_s, u"ETC"_s, u"XMR"_s,
                                           u"ETP"_s, u"BTG"_s}));
    QCOMPARE(valueOf(summary, u"code"_s), MachineId::of());
    QCOMPARE(valueOf(summary, u"miner"_s), u"5"_s);
    QCOMPARE(valueOf(summary, u"ZEC"_s), u"11455.4"_s);
    QCOMPARE(valueOf(summary, u"ETH"_s), u"130.5"_s);
    QCOMPARE(valueOf(summary, u"ETC"_s), u"12"_s);
    QCOMPARE(valueOf(summary, u"XMR"_s), u"0"_s);
    // Each value with its unit is what the status bar's panel shows.
    FarmTotals totals(farm.registry);
    // Neither the registry nor the clock has moved since the upload, so totals worked out now must
    // match the ones that were sent.
    for (const CoinPanel& panel : StatusTotals::coinPanels())
        QCOMPARE(valueOf(summary, panel.coin) + u' ' + panel.unit, totals.totalText(panel));

    // Once an hour, not with every round of per-rig uploads.
    farm.afterMinutes(50);
    // The clock stands at minute 110 here, and the summary of minute 60 is not yet an hour old.
    // Ten more minutes make the second one due.
    QTRY_VERIFY(!farm.uploads.roundRunning());
    QCOMPARE(farm.summaries().size(), 1);
    farm.afterMinutes(10);
    QTRY_COMPARE(farm.summaries().size(), 2);
}

void StatusUploadsTest::rigUploadCarriesTheRecord()
{
    UploadFarm farm;
    const RigKey key =
        farm.connect(u"rig01"_s, u"ETH"_s, u"183.07"_s, u"GPU0[61℃（55）,30.5Mh/s]"_s, u"A1B2C3"_s);
    // A second report with other fields adds to the record: the speed, GPU text and pcid from
    // connect() must still be in the upload.
    LinkEvent more;
    more.connection = farm.registry.find(key)->handle;
    more.status.set(StatusField::Shares, u"1200");
    more.status.set(StatusField::Rejected, u"3");
    more.status.set(StatusField::Newtime, u"12:30");
    more.status.set(StatusField::Delay, u"45ms");
    more.status.set(StatusField::Version, u"3.2.1");
    // The two pools reach the record through a Config event as named values, not through a status
    // report.
    LinkEvent config;
    config.kind = LinkEvent::Kind::Config;
    config.connection = more.connection;
    config.config = {{u"pool"_s, u"eth.pool.example:4444"_s}, {u"ddpool"_s, u"dual.pool.example:5555"_s}};
    farm.registry.applyBatch({more, config});
    farm.startService();

    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QTRY_COMPARE(farm.rigQueries().size(), 1);
    QTRY_VERIFY(!farm.uploads.roundRunning());
    const QUrlQuery query = farm.rigQueries().constFirst();
    QCOMPARE(keysOf(query), RigKeys);
    // In the order of RigKeys, so a new key needs its value at the same place here.
    const QStringList expected{MachineId::of(),
                               u"A1B2C3"_s,
                               u"online"_s,
                               u"GPU0[61℃（55）,30.5Mh/s]"_s,
                               u"183.07"_s,
                               u"1200"_s,
                               u"3"_s,
                               u"12:30"_s,
                               u"45ms"_s,
                               u"ETH"_s,
                               u"3.2.1"_s,
                               u"N"_s,
                               u"eth.pool.example:4444"_s,
                               u"dual.pool.example:5555"_s,
                               u"rig01"_s};
    for (qsizetype i = 0; i < RigKeys.size(); ++i)
        QCOMPARE(valueOf(query, RigKeys[i]), expected[i]);
}

// Each row would break a query that is not encoded. A blank would end the request target,
// "&status=offline" would add a second status, and "#" would begin a fragment. A bare "+" is often
// read as a blank, and the literal "%20" must arrive as those three characters, so its percent
// sign needs encoding too.
void StatusUploadsTest::oddValuesArePercentEncoded_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << u"rig 01  b"_s;
    QTest::newRow("ampersand and equals") << u"a&status=offline&x=1"_s;
    QTest::newRow("Chinese") << u"矿机一号"_s;
    QTest::newRow("plus, percent, hash") << u"1+1%20#frag?"_s;
}

void StatusUploadsTest::oddValuesArePercentEncoded()
{
    QFETCH(QString, name);
    UploadFarm farm;
    // The name also serves as the GPU text and, after "PC-", as the pcid, so three values of one
    // query carry the odd characters.
    farm.connect(name, u"ETH"_s, u"1"_s, name);
    farm.startService();
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QTRY_COMPARE(farm.push.server().requests().size(), 1);

    const RecordedRequest& request = farm.push.server().requests().constFirst();
    // Nothing the rig wrote adds a key or leaves the query.
    const QByteArray query = request.target.mid(request.target.indexOf('?') + 1);
    // Counted on the raw bytes before any decoding: an "&" that slipped through from a value would
    // make more parts than there are keys.
    QCOMPARE(query.split('&').size(), RigKeys.size());
    // Bytes above 0x7f fail whether char is signed or not: as negative numbers they fail the first
    // comparison, as positive ones the second.
    for (const char c : query)
        QVERIFY2(c > ' ' && c < 0x7f && c != '#' && c != '+', query.constData());
    const QUrlQuery decoded = farm.rigQueries().constFirst();
    QCOMPARE(keysOf(decoded), RigKeys);
    QCOMPARE(valueOf(decoded, u"miner"_s), name);
    QCOMPARE(valueOf(decoded, u"GPU"_s), name);
    // The values are UTF-8.
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(query.split('&').last().mid(6))), name);
}

void StatusUploadsTest::statusOfEachRig()
{
    UploadFarm farm;
    farm.startService();
    const RigKey online = farm.connect(u"online"_s);
    const RigKey dropped = farm.connect(u"dropped"_s);
    farm.connect(u"silent"_s);
    farm.connect(u"back"_s);
    farm.drop(dropped);
    // One second past the limit, so that every rig is overdue. The report from "online" must come
    // before checkSilence(), or that rig would be given up on too.
    farm.after(RigRegistry::SilenceSeconds + 1);
    farm.report(online);
    farm.registry.checkSilence(); // "silent" and "back" are given up on
    farm.connect(u"back"_s);      // and "back" comes back

    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QTRY_COMPARE(farm.rigQueries().size(), 4);
    QHash<QString, QString> status;
    // Collected by name because several uploads are in flight at once and their order of arrival
    // is not fixed.
    for (const QUrlQuery& q : farm.rigQueries())
        status.insert(valueOf(q, u"miner"_s), valueOf(q, u"status"_s));
    QCOMPARE(status.value(u"online"_s), u"online"_s);
    QCOMPARE(status.value(u"dropped"_s), u"offline"_s);
    QCOMPARE(status.value(u"silent"_s), u"silent"_s);
    QCOMPARE(status.value(u"back"_s), u"online"_s);
}

void StatusUploadsTest::neverMoreThanFourInFlight()
{
    UploadFarm farm;
    CannedAnswer hang;
    hang.mode = CannedAnswer::Mode::NeverAnswer;
    farm.push.server().setAnswer(Push::RigPath, hang);
    // Ten rigs with four slots leave six waiting, so a missing limit would show as more than four
    // requests.
    farm.connectMany(10);
    farm.startService();
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());

    QTRY_COMPARE(farm.rigQueries().size(), StatusUploads::MaxInFlight);
    // However long they hang, no fifth request goes out.
    QTest::qWait(300);
    QCOMPARE(farm.rigQueries().size(), StatusUploads::MaxInFlight);

    // Stopping the service drops the round; nothing more is sent.
    farm.uploads.setServiceRunning(false);
    // Checked without waiting: the round and its hanging requests must be gone by the time
    // setServiceRunning() returns.
    QVERIFY(!farm.uploads.roundRunning());
    QCOMPARE(farm.web.pendingCount(), 0);
    // Two intervals go by while the service is stopped. They must neither send anything nor count
    // as skipped rounds.
    farm.afterMinutes(2 * SettingKeys::PushRigMinutes.defaultNumber());
    QCOMPARE(farm.rigQueries().size(), StatusUploads::MaxInFlight);
    QCOMPARE(farm.runLogCount(PushTexts::UploadRoundSkipped), 0);
}

void StatusUploadsTest::slowRoundLetsTheNextPass()
{
    UploadFarm farm;
    CannedAnswer slow = CannedAnswer::json("{}");
    slow.delayMs = 150;
    farm.push.server().setAnswer(Push::RigPath, slow);
    farm.connectMany(6); // two turns of four, so the round outlasts the checks below
    farm.startService();
    QSignalSpy finished(&farm.uploads, &StatusUploads::roundFinished);

    // The event loop does not run between this jump and the next, so no answer can arrive and the
    // first round is sure to be running when the second falls due.
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QVERIFY(farm.uploads.roundRunning());
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QCOMPARE(farm.runLogCount(PushTexts::UploadRoundSkipped), 1);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(farm.rigQueries().size(), 6); // the skipped round sent nothing

    // The next round after that runs again.
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(farm.rigQueries().size(), 12);
    QCOMPARE(farm.runLogCount(PushTexts::UploadRoundSkipped), 1);
}

// With every answer a failure, 20 rigs give 11 requests: four go out at once, failures one to
// seven each let one more go, and the eighth ends the round. The other 9 rigs are never sent. The
// literal numbers below must change together with GiveUpAfterFailures and MaxInFlight.
void StatusUploadsTest::failuresGoToTheLogFileOnly()
{
    UploadFarm farm;
    farm.push.server().setAnswer(Push::RigPath, CannedAnswer::text("down", 500));
    farm.push.server().setAnswer(Push::SummaryPath, CannedAnswer::text("down", 503));
    farm.connectMany(20);
    farm.startService();
    QSignalSpy finished(&farm.uploads, &StatusUploads::roundFinished);

    farm.afterMinutes(60); // a summary and a round
    QTRY_COMPARE(finished.size(), 1);
    QTRY_COMPARE(farm.summaries().size(), 1);
    // The round gives up after failures in a row: four in flight, then one
    // more for each failure until the limit.
    QCOMPARE(farm.rigQueries().size(), StatusUploads::GiveUpAfterFailures + StatusUploads::MaxInFlight - 1);
    // One line for the summary and one for the round, not one for each failed request. Ten minutes
    // later another round adds a third line, while the next summary is not yet due.
    QTRY_COMPARE(farm.logFileLines().size(), 2);
    farm.afterMinutes(10);
    QTRY_COMPARE(finished.size(), 2);
    QTRY_COMPARE(farm.logFileLines().size(), 3);

    const QStringList lines = farm.logFileLines();
    // The third value is left empty so that the result can serve as the start of the line. This
    // works as long as nothing follows that value in the text.
    const QString rigsFailed = PushTexts::UploadRigsFailed.arg(u"20"_s, u"11"_s, QString());
    // The part before the first "%" is the fixed start of the message, which finds its lines
    // whatever values were filled in.
    QCOMPARE(lines.filter(PushTexts::UploadRigsFailed.section(u'%', 0, 0)).size(), 2);
    QCOMPARE(lines.filter(PushTexts::UploadSummaryFailed.section(u'%', 0, 0)).size(), 1);
    for (const QString& line : lines) {
        if (line.contains(PushTexts::UploadRigsFailed.section(u'%', 0, 0))) {
            QVERIFY2(line.startsWith(rigsFailed), qPrintable(line));
            QVERIFY2(line.contains(PushTexts::UploadRoundAbandoned.arg(u"9"_s)), qPrintable(line));
        }
        // No query: neither the PC's identifier nor a rig's values.
        QVERIFY2(!line.contains(MachineId::of()) && !line.contains(u"rig1"_s) && !line.contains(u'?'),
                 qPrintable(line));
    }
    // The run log (the operator's window) stays quiet.
    QVERIFY(farm.log.entries().empty());
}

void StatusUploadsTest::nothingWithoutBindingOrAddress_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<bool>("lookup");
    QTest::addColumn<bool>("uploadAddresses");
    // Each row takes away one condition and keeps the others, so a failing row names the check
    // that was lost.
    QTest::newRow("no binding") << QString() << true << true;
    QTest::newRow("binding off") << Settings::Off << true << true;
    QTest::newRow("push not configured") << Settings::On << false << true;
    QTest::newRow("no upload addresses") << Settings::On << true << false;
}

void StatusUploadsTest::nothingWithoutBindingOrAddress()
{
    QFETCH(QString, reg);
    QFETCH(bool, lookup);
    QFETCH(bool, uploadAddresses);
    UploadFarm farm;
    farm.settings.setValue(SettingKeys::WeChatRegistered, reg);
    if (!lookup)
        farm.settings.setValue(SettingKeys::PushLookupAddress, QString());
    if (!uploadAddresses) {
        // One address is a blank and the other is empty; both must count as no address.
        farm.settings.setValue(SettingKeys::PushSummaryAddress, u" "_s);
        farm.settings.setValue(SettingKeys::PushRigAddress, QString());
    }
    farm.connectMany(3);
    farm.startService();
    // Goes minute by minute because each call is only one look: 120 looks pass two summary hours
    // and many rig intervals.
    for (int minute = 0; minute < 120; ++minute)
        farm.afterMinutes(1);
    QVERIFY(!farm.uploads.roundRunning());
    // The event loop has not run since the service started, so the request count alone could be 0
    // with requests still on their way. The pending count shows that none was begun.
    QCOMPARE(farm.web.pendingCount(), 0);
    QCOMPARE(farm.requestCount(), 0);
}

void StatusUploadsTest::settingsTakeEffectWithoutRestart()
{
    UploadFarm farm;
    farm.settings.setFlag(SettingKeys::WeChatRegistered, false);
    farm.connectMany(2);
    farm.startService();
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QCOMPARE(farm.requestCount(), 0);

    // Bound meanwhile: the next round goes out.
    farm.settings.setFlag(SettingKeys::WeChatRegistered, true);
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QTRY_COMPARE(farm.rigQueries().size(), 2);
    QTRY_VERIFY(!farm.uploads.roundRunning());

    // A shorter interval counts from the last round, not after the old one.
    farm.settings.setValue(SettingKeys::PushRigMinutes, u"2"_s);
    // The last round went out at the present clock time, so with an interval of 2 the first minute
    // is too early and the second is due.
    farm.afterMinutes(1);
    QCOMPARE(farm.rigQueries().size(), 2);
    farm.afterMinutes(1);
    QTRY_COMPARE(farm.rigQueries().size(), 4);
    QTRY_VERIFY(!farm.uploads.roundRunning());

    // A new address is used from the next round on.
    const QByteArray moved = "/upload/rig";
    farm.push.server().setAnswer(moved, CannedAnswer::json("{}"));
    farm.settings.setValue(SettingKeys::PushRigAddress, farm.push.server().url(QString::fromLatin1(moved)));
    farm.afterMinutes(2);
    // Both rigs now go to the new path, so the count on the old one stays at 4.
    QTRY_COMPARE(farm.push.queries(moved).size(), 2);
    QCOMPARE(farm.rigQueries().size(), 4);
}

void StatusUploadsTest::rigsRemovedDuringARound()
{
    UploadFarm farm;
    CannedAnswer slow = CannedAnswer::json("{}");
    slow.delayMs = 100;
    farm.push.server().setAnswer(Push::RigPath, slow);
    const QList<RigKey> keys = farm.connectMany(8);
    // rig5 to rig8 are offline and behind the first four, so they are still waiting for a slot
    // when they are removed below.
    for (const RigKey key : keys.mid(4))
        farm.drop(key);
    farm.startService();
    QSignalSpy finished(&farm.uploads, &StatusUploads::roundFinished);

    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QVERIFY(farm.uploads.roundRunning());
    // The offline rigs still waiting for their turn are removed, a new one arrives.
    QCOMPARE(farm.registry.remove(keys.mid(4)).size(), 4);
    farm.connect(u"newcomer"_s);
    QTRY_COMPARE(finished.size(), 1);

    // The round sent what the registry held when it began.
    QHash<QString, QString> sent;
    for (const QUrlQuery& q : farm.rigQueries())
        sent.insert(valueOf(q, u"miner"_s), valueOf(q, u"status"_s));
    // Eight different names, four of them no longer in the registry, must arrive with the status
    // they had at the start. The round therefore cannot look rigs up again when their turn comes.
    QCOMPARE(sent.size(), 8);
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(sent.value(u"rig%1"_s.arg(i)), i <= 4 ? u"online"_s : u"offline"_s);

    // The next round: what the registry holds now.
    farm.afterMinutes(SettingKeys::PushRigMinutes.defaultNumber());
    QTRY_COMPARE(finished.size(), 2);
    QStringList next;
    // The first eight queries belong to the first round. The rest are sorted because their order
    // of arrival is not fixed.
    for (const QUrlQuery& q : farm.rigQueries().mid(8))
        next << valueOf(q, u"miner"_s);
    next.sort();
    QCOMPARE(next, (QStringList{u"newcomer"_s, u"rig1"_s, u"rig2"_s, u"rig3"_s, u"rig4"_s}));
}

// Runs the tests with a QCoreApplication, which gives the network code its event loop without
// needing a display. The moc file is included because a class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(StatusUploadsTest)
#include "tst_statusuploads.moc"
