// Release notices: versions compared as dotted numbers, and the check against
// a version source on loopback with rigs of each edition online.

#include "base/runlog.h"
#include "base/settingkeys.h"
#include "base/settings.h"
#include "help/helptexts.h"
#include "help/releasecheck.h"
#include "riglink/protocol.h"
#include "riglink/rigregistry.h"
#include "support/loopbackhttpserver.h"
#include "support/manualclock.h"
#include "web/webclient.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Checks how version numbers are parsed and compared, then runs a ReleaseCheck end to end. A Farm
// serves the version list from a loopback server and puts rigs online through status lines in a
// registry; the check fetches the list and compares. Tests set the server's answer first, then
// call checkOnce(), and only after it returns count the announcements in a signal spy or the lines
// in the log. Each test run builds its own Farm, so nothing announced in one is remembered in
// another. The metatype declared here lets a CannedAnswer be a column of test data.
Q_DECLARE_METATYPE(CannedAnswer)

using namespace Qt::StringLiterals;

class ReleasesTest : public QObject {
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void announcesEachNewReleaseOnce();
    void brokenSourcesAnnounceNothing_data();
    void brokenSourcesAnnounceNothing();
};

namespace {

// A monitor at 4.6.1.0 with an ETH rig at 3.2.1 and ZEC rigs at 3.1.0 and 3.2.0 online.
struct Farm {
    Farm()
    {
        // Started before its URL goes into the settings, so the address stored there is that of a
        // running server.
        server.start();
        settings.setValue(SettingKeys::VersionSource, server.url(u"/versions"_s));
        rig(1, u"eth1"_s, u"ETH"_s, u"3.2.1"_s);
        rig(2, u"zec1"_s, u"ZEC"_s, u"3.1.0"_s);
        rig(3, u"zec2"_s, u"ZEC"_s, u"3.2.0"_s);
    }
    // Puts a rig online with two events in one batch, the connection first and then its report.
    // The connection number also becomes the last part of the peer address, so it should stay
    // between 1 and 254: connection 2 comes from 10.0.0.2.
    void rig(ConnectionId connection, const QString& name, const QString& coin, const QString& version)
    {
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        up.peerIp = u"10.0.0.%1"_s.arg(connection);
        LinkEvent report;
        report.kind = LinkEvent::Kind::Status;
        report.connection = connection;
        // The three-argument arg() fills %1 to %3 in one pass. The percent signs of %pcid and
        // %version stay, as no digit follows them: the first rig's line ends in
        // {%pcid:PC-eth1!%version:3.2.1!}.
        const QString line =
            u"<矿工:%1><总算力:1><币种:%2><KH:A><code:>{%pcid:PC-%1!%version:%3!}"_s.arg(name, coin, version);
        report.status = parseStatus(line.toStdString());
        registry.applyBatch({up, report});
    }
    // Only swaps the answer; nothing is fetched until the next checkOnce().
    void publish(const QByteArray& json) { server.setAnswer("/versions", CannedAnswer::json(json)); }
    // Asks the source and waits for the answer.
    bool checkOnce()
    {
        // Taken before the check starts, so an earlier request cannot satisfy the wait. On a
        // second tick it is 1, and the wait ends once the server has seen 2 requests and the
        // client has none pending. True means the exchange ended, not that it succeeded.
        const int before = server.requests().size();
        check.check();
        return QTest::qWaitFor([&] { return server.requests().size() > before && web.pendingCount() == 0; },
                               20000);
    }
    QStringList logTexts() const
    {
        QStringList texts;
        for (const RunLogEntry& e : log.entries())
            texts << e.text;
        return texts;
    }

    // The order of these members matters: the later ones are built from the earlier ones, and
    // check, which uses most of them, is destroyed first.
    QTemporaryDir dir;
    Settings settings{dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s)};
    ManualClock clock;
    RigRegistry registry{clock};
    RunLog log{clock};
    WebClient web{clock};
    LoopbackHttpServer server;
    ReleaseCheck check{settings, web, registry, log, u"4.6.1.0"_s};
};

// Builds the JSON by joining strings without escaping, so the arguments must not hold quotes or
// backslashes. Broken version texts pass through unchanged, which the failure rows rely on.
QByteArray source(const QByteArray& zec, const QByteArray& xmr, const QByteArray& eth,
                  const QByteArray& monitor)
{
    const auto program = [](const QByteArray& version, const QByteArray& file) {
        return R"({"version":")" + version + R"(","address":"https://downloads.invalid/)" + file + R"("})";
    };
    return R"({"ZEC":)" + program(zec, "zec") + R"(,"XMR":)" + program(xmr, "xmr") + R"(,"ETH/ETC":)" +
           program(eth, "eth") + R"(,"monitor":)" + program(monitor, "monitor") + "}";
}

} // namespace

void ReleasesTest::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order"); // of a against b; 2: a is no version
    // Compared as text, 4.6.10 would come before 4.6.9; as numbers, 10 is above 9.
    QTest::newRow("tenth after ninth") << u"4.6.10"_s << u"4.6.9"_s << 1;
    QTest::newRow("missing parts are 0") << u"4.6"_s << u"4.6.0.0"_s << 0;
    QTest::newRow("same") << u"4.6.1.0"_s << u"4.6.1.0"_s << 0;
    QTest::newRow("V in front") << u"V4.6.2"_s << u"4.6.1.0"_s << 1;
    // The first differing part decides: 3 is below 4, whatever follows.
    QTest::newRow("older major") << u"3.9.99"_s << u"4.0"_s << -1;
    QTest::newRow("letter") << u"4.6.a"_s << u"4.6.1"_s << 2;
    QTest::newRow("empty") << u""_s << u"4.6.1"_s << 2;
    QTest::newRow("empty part") << u"4..6"_s << u"4.6.1"_s << 2;
    QTest::newRow("negative") << u"-1"_s << u"4.6.1"_s << 2;
    // Every part is a valid number; it is their count that is refused.
    QTest::newRow("nine parts") << u"1.2.3.4.5.6.7.8.9"_s << u"4.6.1"_s << 2;
    QTest::newRow("beyond int") << u"99999999999"_s << u"4.6.1"_s << 2;
}

void ReleasesTest::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const std::optional<VersionNumber> first = VersionNumber::parse(a);
    const std::optional<VersionNumber> second = VersionNumber::parse(b);
    // Column b holds a valid version in every row; only a may fail to parse.
    QVERIFY(second);
    QCOMPARE(first.has_value(), order != 2);
    if (!first)
        return;
    // Compares with exactly -1, 0 or 1, so compare() may not return just any number of the right
    // sign. Swapping the sides must flip it: 1 becomes -1, and 0 stays 0.
    QCOMPARE(first->compare(*second), order);
    QCOMPARE(second->compare(*first), -order);
}

void ReleasesTest::announcesEachNewReleaseOnce()
{
    Farm farm;
    QSignalSpy announced(&farm.check, &ReleaseCheck::announced);
    // ZEC newer than the oldest ZEC rig, XMR without a rig online, ETH/ETC the
    // version the ETH rig runs, the monitor newer than this one.
    farm.publish(source("3.2.0", "9.9", "3.2.1", "4.6.10"));
    QVERIFY(farm.checkOnce());
    QStringList texts;
    for (const QList<QVariant>& signal : announced)
        texts << signal.at(0).value<ReleaseNotice>().text();
    QCOMPARE(texts, (QStringList{HelpTexts::NoticeZec + u"3.2.0"_s + HelpTexts::NoticeInvitation +
                                     HelpTexts::NoticeAddress + u"https://downloads.invalid/zec"_s,
                                 HelpTexts::NoticeMonitor + u"4.6.10"_s + HelpTexts::NoticeInvitation +
                                     HelpTexts::NoticeAddress + u"https://downloads.invalid/monitor"_s}));

    // The next tick: the same releases, nothing new.
    QVERIFY(farm.checkOnce());
    // The spy is not cleared between ticks, so this is the total so far: still 2 means the second
    // tick added none.
    QCOMPARE(announced.size(), 2);

    // The monitor's own version and an older one are no release.
    farm.publish(source("3.2.0", "9.9", "3.0", "4.6.1.0"));
    QVERIFY(farm.checkOnce());
    // ETH/ETC 3.0 is below the rig's 3.2.1, the monitor equals its own version, and ZEC 3.2.0 has
    // been announced before.
    QCOMPARE(announced.size(), 2);

    // A newer one again is.
    farm.publish(source("3.2.0", "9.9", "3.3", "4.6.1.0"));
    QVERIFY(farm.checkOnce());
    QCOMPARE(announced.size(), 3);
    QCOMPARE(announced.last().at(0).value<ReleaseNotice>().program, ReleaseSource::Program::EthEtc);
}

void ReleasesTest::brokenSourcesAnnounceNothing_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    // Arrives with status 200 and contains something that looks like a version, so neither the
    // status nor a plain text search may be enough to accept it.
    QTest::newRow("HTML page") << CannedAnswer::text("<html><body>\"version\":\"9.9\"</body></html>", 200,
                                                     "text/html");
    QTest::newRow("empty object") << CannedAnswer::json("{}");
    // Well-formed JSON with the expected keys, but none of the four versions parses.
    QTest::newRow("letters and empty") << CannedAnswer::json(source("4.6.a", "", "x", "9..9"));
    QTest::newRow("error status") << CannedAnswer::text("busy", 503);
    CannedAnswer huge = CannedAnswer::json({});
    huge.mode = CannedAnswer::Mode::Stream;
    huge.streamBytes = 50 * 1024 * 1024;
    QTest::newRow("50 MB") << huge;
    CannedAnswer hangs;
    hangs.mode = CannedAnswer::Mode::NeverAnswer;
    QTest::newRow("no answer") << hangs;
}

void ReleasesTest::brokenSourcesAnnounceNothing()
{
    QFETCH(CannedAnswer, answer);
    Farm farm;
    WebOptions options;
    // Cuts short the row whose server never answers, well inside the 20 seconds that checkOnce()
    // waits. It has to be set before the first check.
    options.timeoutMs = 1000;
    QVERIFY(farm.web.setOptions(options));
    QSignalSpy announced(&farm.check, &ReleaseCheck::announced);
    farm.server.setAnswer("/versions", answer);
    QVERIFY(farm.checkOnce());
    QCOMPARE(announced.size(), 0);
    const QStringList lines = farm.logTexts().filter(HelpTexts::CheckFailed);
    QCOMPARE(lines.size(), 1);
    // The next tick tries again.
    QVERIFY(farm.checkOnce());
    // One line for each failed check: a repeated failure is logged again.
    QCOMPARE(farm.logTexts().filter(HelpTexts::CheckFailed).size(), 2);
}

// Runs with a QCoreApplication: the network and the timers need its event loop, but no display is
// required.
QTEST_GUILESS_MAIN(ReleasesTest)
#include "tst_releases.moc"
