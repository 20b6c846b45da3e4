// The metrics endpoint as a scraper meets it: what it serves must read with a
// real Prometheus parser whatever the rigs call themselves, and the server
// answers, refuses and closes as an HTTP client expects.
#include "base/iothread.h"
#include "console/commandline.h"
#include "console/consoletexts.h"
#include "metrics/metricsserver.h"
#include "metrics/scrapescheduler.h"
#include "riglink/linkserver.h"
#include "riglink/protocol.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Prints every sample the official client library reads from stdin as JSON;
// any line it cannot read raises, and the process fails.
const char ParserScript[] = R"(
import json, sys
from prometheus_client.parser import text_string_to_metric_families
text = sys.stdin.buffer.read().decode("utf-8")
samples = []
for family in text_string_to_metric_families(text):
    for s in family.samples:
        samples.append({"family": family.name, "type": family.type, "name": s.name,
                        "labels": s.labels, "value": s.value})
print(json.dumps(samples))
)";

// A python3 that has prometheus_client (Debian's python3-prometheus-client
// lives in /usr/bin's python, which a python3 earlier in PATH may not see).
QString parserPython()
{
    // The search runs once per process, on the first call, and its result is kept even when it is
    // empty. A probe can take up to 30 seconds, so repeating it for every scrape would be costly.
    static const QString found = [] {
        // The order matters: the system's own python is tried before whatever PATH finds first.
        // When nothing is found, findExecutable gives an empty string, which the loop skips.
        QStringList candidates{QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s}),
                               QStandardPaths::findExecutable(u"python3"_s)};
        for (const QString& python : candidates) {
            if (python.isEmpty())
                continue;
            QProcess probe;
            probe.start(python, {u"-c"_s, u"import prometheus_client.parser"_s});
            // The exit code means something only after a normal exit, so a crashed interpreter is
            // ruled out first. One that does not start at all makes waitForFinished return false.
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

// One sample line after parsing. The label values are strings inside QVariants, so the maps they
// are compared with must hold QStrings as well, even for numbers such as gpu "1".
struct Sample {
    QString name;
    QVariantMap labels;
    double value = 0;
};

// The exposition as prometheus_client reads it; fails the test on any parse error.
bool parseExposition(const QByteArray& text, QList<Sample>* samples)
{
    // This does not end the test by itself: it warns and returns false, and the caller has to turn
    // that into a failure. Samples are appended, so the list should come in empty.
    const QString python = parserPython();
    if (python.isEmpty()) {
        qWarning("no python3 with prometheus_client (python3-prometheus-client, see scripts/setup.sh)");
        return false;
    }
    QProcess parser;
    parser.start(python, {u"-c"_s, QString::fromLatin1(ParserScript)});
    parser.write(text);
    // The script reads stdin up to its end before it parses anything. Without closing the write
    // channel it would wait for more text until the 60 second limit below ran out.
    parser.closeWriteChannel();
    if (!parser.waitForFinished(60000) || parser.exitStatus() != QProcess::NormalExit ||
        parser.exitCode() != 0) {
        qWarning("parser refused the exposition: %s", parser.readAllStandardError().constData());
        return false;
    }
    // The script prints one JSON array. Python writes a NaN or infinite value as a bare word that
    // is not valid JSON, so a single such sample leaves this array empty, which the tests notice
    // by checking that there are samples.
    const QJsonArray array = QJsonDocument::fromJson(parser.readAllStandardOutput()).array();
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        samples->append({object[u"name"].toString(), object[u"labels"].toObject().toVariantMap(),
                         object[u"value"].toDouble()});
    }
    return true;
}

QList<Sample> named(const QList<Sample>& samples, const QString& name)
{
    // The order of the exposition is kept. Several tests compare whole lists built from this
    // result, so they check the order of the series as well as their content.
    QList<Sample> out;
    for (const Sample& s : samples) {
        if (s.name == name)
            out << s;
    }
    return out;
}

// Every value here is 0 or more: these stand for "no such sample" and "more than one".
constexpr double Missing = -1;
// Being negative as well, this can equal no expected reading, so comparing valueOf() with a figure
// also proves that exactly one series matched.
constexpr double Ambiguous = -2;

// The value of the one sample of name whose labels include all of `labels`.
double valueOf(const QList<Sample>& samples, const QString& name, const QVariantMap& labels = {})
{
    // The labels given are a subset to look for, and an empty map matches every sample of that
    // name. With {rig: twin}, a single series gives its value, two give Ambiguous and none gives
    // Missing, so a test names just the labels that tell its series apart.
    double found = Missing;
    for (const Sample& s : named(samples, name)) {
        const bool match = std::all_of(labels.keyValueBegin(), labels.keyValueEnd(), [&s](const auto& kv) {
            return s.labels.value(kv.first) == kv.second;
        });
        if (!match)
            continue;
        // The first match is remembered in found, and a second one ends the search at once. This
        // works because no real sample has the value of Missing.
        if (found != Missing)
            return Ambiguous;
        found = s.value;
    }
    return found;
}

QVariantMap with(QVariantMap labels, const QString& key, const QString& value)
{
    // The map was taken by value, so the caller's labels stay as they were and can serve for
    // further lookups.
    labels.insert(key, value);
    return labels;
}

// What one raw connection got: the bytes, and whether the server closed it.
struct Exchange {
    QByteArray received;
    bool closed = false;
};

// A plain socket client without any HTTP of its own, so that malformed requests go out byte for
// byte. It returns when the server closes or after waitMs; in the second case closed stays false
// and received holds what came so far. A failed connection returns an empty result.
Exchange exchange(quint16 port, const QByteArray& request, int waitMs = 10000)
{
    QTcpSocket socket;
    Exchange result;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { result.received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return result;
    socket.write(request);
    // The spy has to exist before the event loop runs, or a quick close would go unseen and the
    // wait would last its full time. Waiting on it runs the event loop, which also lets a server
    // living in this thread answer.
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    result.closed = closed.wait(waitMs);
    result.received += socket.readAll();
    return result;
}

QByteArray bodyOf(const QByteArray& response)
{
    // A response without the blank line after its head has no body here. Otherwise the body starts
    // four bytes on, after the two line ends.
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

LinkEvent connected(ConnectionId connection, const QString& ip)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Connected;
    e.connection = connection;
    e.peerIp = ip;
    return e;
}

// A status report whose miner name is the rig's raw bytes, whatever they are.
LinkEvent status(ConnectionId connection, const QByteArray& miner, std::string_view rest)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Status;
    e.connection = connection;
    LineFields name;
    // The name goes straight into its field and not through parseStatus(), so it may hold a line
    // feed or a closing bracket that would end the field in a real line. The explicit size keeps a
    // NUL byte inside the name.
    name.setOnce(StatusField::Miner, std::string_view(miner.constData(), std::size_t(miner.size())));
    e.status.merge(name);
    e.status.merge(parseStatus(rest));
    return e;
}

// The figures belong together: 30.512 and 30.988 add up to the total of 61.5. Tests rely on these
// numbers, on the temperatures 61 and 64 and on the 10 shares, so changing one here means changing
// their expectations.
constexpr std::string_view EthRig =
    "<总算力:61.5><Shares:10><Rejected:0><GPU:GPU0[61℃（55）,30.512Mh/s]GPU1[64℃（68）,30.988Mh/s]>"
    "<币种:ETH><KH:N><code:>";

// A registry, the (unstarted) link it counts lines for, and a metrics server
// on a free loopback port.
struct Farm {
    // Port 0 lets the system choose a free port, so test runs side by side do not collide.
    // Requests must therefore ask server.port() for the real one.
    Farm() { QVERIFY(server.listen({QHostAddress(QHostAddress::LocalHost), 0})); }

    void add(ConnectionId connection, const QByteArray& miner, std::string_view rest,
             const QString& pcid = {})
    {
        std::string line(rest);
        line += "{%pcid:" + (pcid.isEmpty() ? "pc" + std::to_string(connection) : pcid.toStdString()) +
                "!%version:3.2.1!}";
        // Both events go in one batch and in this order, as a rig would connect first and report
        // afterwards.
        registry.applyBatch(
            {connected(connection, u"10.0.0.%1"_s.arg(connection)), status(connection, miner, line)});
    }
    QList<Sample> scrape()
    {
        // A refused request, a timeout before any answer and a parse error all come back as an
        // empty list. That is why the tests check that the list is not empty before they look for
        // samples expected to be Missing: an empty list would satisfy those too.
        const Exchange got = exchange(server.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
        QList<Sample> samples;
        if (!got.received.startsWith("HTTP/1.1 200 OK\r\n"))
            qWarning("scrape answered: %s", got.received.left(200).constData());
        else if (!parseExposition(bodyOf(got.received), &samples))
            samples.clear();
        return samples;
    }

    // The order of these members is needed. The registry is built on the clock, the link on the
    // I/O thread, and the server on both registry and link; destruction runs in reverse, so the
    // server goes before the things it refers to.
    ManualClock clock;
    RigRegistry registry{clock};
    IoThread io;
    LinkServer link{io};
    MetricsServer server{registry, link};
};

} // namespace

// Most tests scrape a Farm over a real loopback socket and check the parsed samples. The scheduler
// tests leave the server out and work on a ScrapeScheduler directly, and the last ones only parse
// command lines.
class TestMetrics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void hostileNamesReadBack_data();
    void hostileNamesReadBack();
    void figuresOfOnlineRigs();
    void rigsWithoutUsableFiguresHaveNoSamples();
    void sameLabelsAreWrittenOnce();
    void coinsWrittenAlikeMakeOneSeries();
    void linkCounters();
    void serviceStateAndAlarmLimits_data();
    void serviceStateAndAlarmLimits();

    void hostileGpuTextsScrapeQuickly();

    void requests_data();
    void requests();
    void connectionsAreCappedAndIdleOnesClosed();
    void tricklingHeadsAreClosedAtTheirDeadline();

    // These four give a scheduler their own snapshot and format functions. A format that waits on
    // a flag lets the test decide when it ends, so overlap and cancellation do not depend on the
    // speed of the machine.
    void concurrentScrapesShareOneFormat();
    void abandonedScrapesCancelTheirFormat();
    void waitingScrapesAreBounded();
    void destructionDoesNotWaitForTheFormat();

    void commandLine_data();
    void commandLine();
    void helpNamesTheOptions();
};

void TestMetrics::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the other functions. A machine without the
    // parser thus gets this one message in place of an unexplained failure in nearly every test.
    QVERIFY2(!parserPython().isEmpty(),
             "no python3 with prometheus_client: install python3-prometheus-client (scripts/setup.sh)");
}

void TestMetrics::hostileNamesReadBack_data()
{
    QTest::addColumn<QByteArray>("wire");  // the name as the rig sent it
    QTest::addColumn<QString>("expected"); // the label value a scraper reads

    // The exposition format escapes quotes, backslashes and line feeds in label values. Each row
    // must come back as the same text after the server has escaped it and the parser has undone
    // that.
    QTest::newRow("double quotes") << R"(say "hi")"_ba << uR"(say "hi")"_s;
    // Two traps in one name: the backslash before the n must not be read back as a line feed, and
    // the one at the end must not escape the quote that closes the label.
    QTest::newRow("backslash then n") << R"(C:\rigs\new\)"_ba << uR"(C:\rigs\new\)"_s;
    QTest::newRow("line feed") << "rig\nnext"_ba << u"rig\nnext"_s;
    // Written without escaping, this name would close its label, add an ip label of its own and
    // supply a value.
    QTest::newRow("label lookalike") << R"(a",ip="1.2.3.4"} 5)"_ba << uR"(a",ip="1.2.3.4"} 5)"_s;
    QTest::newRow("chinese") << "矿机一号"_ba << u"矿机一号"_s;
    QTest::newRow("outside the BMP") << "rig\xF0\x9F\x98\x80"_ba << u"rig😀"_s;
    // Shown as the table shows them: blanks.
    QTest::newRow("tab escape cr del") << "a\tb\x1B[31mc\rd\x7F"_ba << u"a b [31mc d "_s;
    // The length is given because a plain literal would end at the NUL and test just the letter a.
    QTest::newRow("nul") << QByteArray("a\0b", 3) << u"a b"_s;
    // Bytes that are no UTF-8 read as the registry holds them: replacement characters.
    const QByteArray invalid = "rig\xFF\xC3(\xED\xA0\x80"_ba;
    // The expected text is computed by Qt's own decoder, so the row does not depend on how many
    // replacement characters a broken sequence turns into.
    QTest::newRow("invalid utf-8") << invalid << QString::fromUtf8(invalid);
    QTest::newRow("empty") << QByteArray() << QString();
    // 300 characters are cut to 256 and an ellipsis is added, so the label read back has 257.
    QTest::newRow("too long") << QByteArray(300, 'x') << QString(256, u'x') + u'…';
}

void TestMetrics::hostileNamesReadBack()
{
    QFETCH(QByteArray, wire);
    QFETCH(QString, expected);

    Farm farm;
    // The identity holds a quote, a backslash and a line feed in every row, so the pcid label is
    // checked for escaping along with the name.
    farm.add(1, wire, EthRig, u"pc\"\\\n1"_s);
    farm.add(2, "plain", EthRig);
    const QList<Sample> samples = farm.scrape();
    QVERIFY(!samples.isEmpty());

    const QVariantMap hostile{{u"rig"_s, expected}, {u"ip"_s, u"10.0.0.1"_s}, {u"pcid"_s, u"pc\"\\\n1"_s}};
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_online"_s, hostile), 1.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_hashrate"_s, hostile), 61.5);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_gpu_temperature_celsius"_s, with(hostile, u"gpu"_s, u"1"_s)),
             64.0);
    // The neighbour's series stand as they are.
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_online"_s, {{u"rig"_s, u"plain"_s}}), 1.0);
    // One state sample for each of the two rigs: the current state is written and the other
    // possible states are not listed with a 0.
    QCOMPARE(named(samples, u"rigmonitor_rig_state"_s).size(), 2);
}

void TestMetrics::figuresOfOnlineRigs()
{
    Farm farm;
    farm.add(1, "eth1", EthRig);
    // A rig mining two coins. The figures before the bar belong to the main coin, so it should
    // count 180.412 towards ETH, with 120 shares and 1 rejected. The lower-case "eth" must end up
    // in the same series as eth1's coin.
    farm.add(
        2, "eth2",
        "<总算力:180.412|3608.2><Shares:120|350><Rejected:1|4><GPU:GPU0[70℃（55）,90.2Mh/s]><币种:eth|SC>"
        "<code:>");
    farm.add(3, "zec",
             "<总算力:1797.9><GPU:GPU0[63℃（62）：305.1H/s]GPU1[58℃（50）：411.0H/s]><币种:ZEC><code:zzqd>");
    farm.add(4, "odd", "<总算力:12><币种:FOO><code:>");
    farm.add(5, "gone", EthRig);
    // The rig is added normally and then disconnected, so the registry still holds its last
    // figures. The checks on "gone" below show that these are held back from the scrape.
    farm.registry.applyBatch({[] {
        LinkEvent e;
        e.kind = LinkEvent::Kind::Disconnected;
        e.connection = 5;
        return e;
    }()});
    const QList<Sample> samples = farm.scrape();
    QVERIFY(!samples.isEmpty());

    // Offline rigs count among the known ones: five were added and one has left, which gives 5
    // known and 4 online.
    QCOMPARE(valueOf(samples, u"rigmonitor_rigs"_s), 5.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rigs_online"_s), 4.0);
    // Per coin, in the status bar's units, online rigs only; a coin nobody mines reads 0.
    QCOMPARE(valueOf(samples, u"rigmonitor_coin_hashrate"_s, {{u"coin"_s, u"ETH"_s}, {u"unit"_s, u"Mh/s"_s}}),
             61.5 + 180.412);
    QCOMPARE(valueOf(samples, u"rigmonitor_coin_hashrate"_s, {{u"coin"_s, u"ZEC"_s}, {u"unit"_s, u"H/s"_s}}),
             1797.9);
    QCOMPARE(valueOf(samples, u"rigmonitor_coin_hashrate"_s, {{u"coin"_s, u"XMR"_s}}), 0.0);
    // A coin outside the known list still gets a total, with an empty unit label. QString()
    // matches it because a null and an empty QString compare equal.
    QCOMPARE(valueOf(samples, u"rigmonitor_coin_hashrate"_s, {{u"coin"_s, u"FOO"_s}, {u"unit"_s, QString()}}),
             12.0);

    QCOMPARE(valueOf(samples, u"rigmonitor_rig_hashrate"_s, {{u"rig"_s, u"eth2"_s}, {u"coin"_s, u"ETH"_s}}),
             180.412);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_gpu_temperature_celsius"_s,
                     {{u"rig"_s, u"zec"_s}, {u"gpu"_s, u"0"_s}}),
             63.0);
    // This rig reports figures like the others; it is the code field that makes it "starting".
    // eth1, whose code is empty, reads "mining".
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_state"_s, {{u"rig"_s, u"zec"_s}, {u"state"_s, u"starting"_s}}),
             1.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_state"_s, {{u"rig"_s, u"eth1"_s}, {u"state"_s, u"mining"_s}}),
             1.0);
    // An offline rig is known and offline; its last figures are no reading.
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_online"_s, {{u"rig"_s, u"gone"_s}}), 0.0);
    QCOMPARE(
        valueOf(samples, u"rigmonitor_rig_state"_s, {{u"rig"_s, u"gone"_s}, {u"state"_s, u"disconnected"_s}}),
        1.0);
    // Missing and 0 are different answers here: a 0 would say that the rig is measured and mining
    // nothing.
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_hashrate"_s, {{u"rig"_s, u"gone"_s}}), Missing);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_gpu_temperature_celsius"_s, {{u"rig"_s, u"gone"_s}}), Missing);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_gpu_hashrate"_s, {{u"rig"_s, u"gone"_s}}), Missing);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_shares_total"_s, {{u"rig"_s, u"gone"_s}}), Missing);
    // A closed connection is not a silent one.
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_silent"_s, {{u"rig"_s, u"gone"_s}}), 0.0);

    // Each GPU's hashrate in its coin's unit, the k-th figure as GPU k, as the
    // alarms read them (they read none for a coin written "eth|SC").
    QStringList gpuRates;
    for (const Sample& s : named(samples, u"rigmonitor_rig_gpu_hashrate"_s))
        gpuRates << s.labels.value(u"rig"_s).toString() + u'/' + s.labels.value(u"gpu"_s).toString() + u'/' +
                        s.labels.value(u"coin"_s).toString() + u'=' + QString::number(s.value) +
                        s.labels.value(u"unit"_s).toString();
    // The rigs follow the order in which they were added. The full list also proves that eth2, odd
    // and gone add nothing. ZEC's 411.0 reads as 411 because QString::number drops the trailing
    // zero.
    QCOMPARE(gpuRates, (QStringList{u"eth1/0/ETH=30.512Mh/s"_s, u"eth1/1/ETH=30.988Mh/s"_s,
                                    u"zec/0/ZEC=305.1H/s"_s, u"zec/1/ZEC=411H/s"_s}));
    // Shares of the main coin, as counted by the rig.
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_shares_total"_s, {{u"rig"_s, u"eth1"_s}}), 10.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_rejected_shares_total"_s, {{u"rig"_s, u"eth1"_s}}), 0.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_shares_total"_s, {{u"rig"_s, u"eth2"_s}}), 120.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_rejected_shares_total"_s, {{u"rig"_s, u"eth2"_s}}), 1.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_shares_total"_s, {{u"rig"_s, u"odd"_s}}), Missing);
}

void TestMetrics::rigsWithoutUsableFiguresHaveNoSamples()
{
    Farm farm;
    farm.add(1, "text", "<总算力:fast><GPU:GPU0[hot℃（55）,30.5Mh/s]><币种:ETH><code:>");
    farm.add(2, "nan", "<总算力:nan><GPU:GPUx[60℃]GPU1[99999℃]><币种:ETH><code:>");
    // The figure before the bar is the one that counts: when it is unusable, the 5 after it must
    // not take its place.
    farm.add(3, "inf", "<总算力:-inf|5><GPU:garbage><币种:ETH><code:>");
    farm.add(4, "negative", "<总算力:-3><币种:ETH><code:>");
    farm.add(5, "waiting", "<code:ddqd>");
    farm.add(6, "stopped", "<总算力:0><Shares:0><GPU:><币种:ETC><code:yjtzwk>");
    farm.add(7, "half", "<总算力:30><GPU:GPU0[61℃（55）,30Mh/s]GPU1[℃]GPU2[62℃]GPU2[90℃]><币种:ETH><code:>");
    const QList<Sample> samples = farm.scrape();
    QVERIFY(!samples.isEmpty());

    // Unusable figures do not hide a rig: all seven are still reported as online, so the gaps
    // checked next are gaps in readings and not lost rigs.
    QCOMPARE(named(samples, u"rigmonitor_rig_online"_s).size(), 7);
    // A stopped rig's 0 is a reading; text, NaN, infinity and negatives are not.
    const QList<Sample> hashrates = named(samples, u"rigmonitor_rig_hashrate"_s);
    QStringList rigs;
    for (const Sample& s : hashrates)
        rigs << s.labels.value(u"rig"_s).toString();
    QCOMPARE(rigs, (QStringList{u"stopped"_s, u"half"_s}));
    // The k-th temperature is GPU k, as the alarms count: labels are not
    // read, and a ℃ without digits gives no sample but takes its GPU.
    QStringList gpus;
    for (const Sample& s : named(samples, u"rigmonitor_rig_gpu_temperature_celsius"_s))
        gpus << s.labels.value(u"rig"_s).toString() + u'/' + s.labels.value(u"gpu"_s).toString() + u'=' +
                    QString::number(s.value);
    // For "half", GPU0 gives 0=61, the block without digits uses up index 1, and the two blocks
    // both labelled GPU2 become 2=62 and 3=90. For "nan", GPUx counts as GPU 0, and 99999 is
    // passed on without a cap. The "hot" block of "text" gives nothing.
    QCOMPARE(gpus,
             (QStringList{u"nan/0=60"_s, u"nan/1=99999"_s, u"half/0=61"_s, u"half/2=62"_s, u"half/3=90"_s}));
    // Garbage counts as nothing towards its coin.
    QCOMPARE(valueOf(samples, u"rigmonitor_coin_hashrate"_s, {{u"coin"_s, u"ETH"_s}}), 30.0);
}

void TestMetrics::sameLabelsAreWrittenOnce()
{
    Farm farm;
    // A copied agent on one computer: same name, IP and identity. The table
    // shows both records; a series holds one, and the online one is the reading.
    farm.registry.applyBatch(
        {connected(1, u"10.0.0.9"_s), status(1, "twin", "<总算力:10><币种:ETH><code:>{%pcid:same!}"),
         connected(2, u"10.0.0.9"_s), status(2, "twin", "<总算力:20><币种:ETH><code:>{%pcid:same!}")});
    LinkEvent gone;
    gone.kind = LinkEvent::Kind::Disconnected;
    gone.connection = 1;
    farm.registry.applyBatch({gone});
    // Makes sure the case is really set up: if the registry had merged the twins into one record,
    // the single series below would prove nothing.
    QCOMPARE(farm.registry.size(), 2);
    const QList<Sample> samples = farm.scrape();
    QVERIFY(!samples.isEmpty());
    // The count of rigs still covers both records, although their shared labels leave room for one
    // series.
    QCOMPARE(valueOf(samples, u"rigmonitor_rigs"_s), 2.0);
    QCOMPARE(named(samples, u"rigmonitor_rig_online"_s).size(), 1);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_online"_s, {{u"rig"_s, u"twin"_s}}), 1.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_hashrate"_s, {{u"rig"_s, u"twin"_s}}), 20.0);
}

void TestMetrics::coinsWrittenAlikeMakeOneSeries()
{
    Farm farm;
    // Control characters are written as blanks and long names are cut: these
    // pairs would each write one label set twice.
    const QByteArray longName(300, 'c');
    // The two names differ in one control byte and both become "X " with a blank, so their
    // hashrates must be added: 1 + 2 = 3. The hex escape ends at the bracket because that is no
    // hex digit; a digit or a letter from a to f there would be read as part of it.
    farm.add(1, "a", "<总算力:1><币种:X\x01><code:>");
    farm.add(2, "b", "<总算力:2><币种:X\x02><code:>");
    // These names are 301 characters long and differ in the last one, beyond the cut at 256. They
    // share one label, in upper case like other coins, with 3 + 4 = 7.
    farm.add(3, "c", "<总算力:3><币种:" + (longName + "a").toStdString() + "><code:>");
    farm.add(4, "d", "<总算力:4><币种:" + (longName + "b").toStdString() + "><code:>");
    const QList<Sample> samples = farm.scrape();
    QVERIFY(!samples.isEmpty());

    QCOMPARE(valueOf(samples, u"rigmonitor_coin_hashrate"_s, {{u"coin"_s, u"X "_s}}), 3.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_coin_hashrate"_s, {{u"coin"_s, QString(256, u'C') + u'…'}}), 7.0);
    // Six coins have a series even when nobody mines them; the two merged ones come on top. A new
    // coin in the fixed list changes the 6.
    QCOMPARE(named(samples, u"rigmonitor_coin_hashrate"_s).size(), 6 + 2);
    // Every rig keeps its own series.
    QCOMPARE(named(samples, u"rigmonitor_rig_hashrate"_s).size(), 4);
}

void TestMetrics::linkCounters()
{
    Farm farm;
    // Other tests skip the link, but here it must be wired both ways: lines go from the link to
    // the registry, and the registry's wish to close a silent connection goes back. Without the
    // second connection the wait for quietClosed would time out.
    QObject::connect(&farm.link, &LinkServer::batchReady, &farm.registry, &RigRegistry::applyBatch);
    QObject::connect(&farm.registry, &RigRegistry::closeConnectionRequested, &farm.link, &LinkServer::close);
    QVERIFY(farm.link.start(0));

    // Three lines from a rig that then falls silent, and a line without end.
    QTcpSocket quiet;
    quiet.connectToHost(QHostAddress::LocalHost, farm.link.port());
    QVERIFY(quiet.waitForConnected(5000));
    // Every complete line counts, whether it makes sense or not: a full report, a bare name and
    // noise make the 3 expected below.
    quiet.write("<矿工:q><总算力:1><币种:ETH><code:>{%pcid:q!}\n<矿工:q>\nnoise\n");
    QTcpSocket flood;
    flood.connectToHost(QHostAddress::LocalHost, farm.link.port());
    QVERIFY(flood.waitForConnected(5000));
    QSignalSpy floodClosed(&flood, &QTcpSocket::disconnected);
    // Ten bytes more than a line may have, with no line feed. The link has to give up on the
    // connection, and the unfinished line must not appear in the line count.
    flood.write(QByteArray(LinkServer::MaxLineBytes + 10, 'x'));
    QVERIFY(floodClosed.wait(10000));
    // The report travels through the link first, so the test waits until the registry shows the
    // rig online. Moving the clock before that would leave checkSilence() without the rig it has
    // to find.
    QTRY_COMPARE(farm.registry.onlineCount(), 1);

    // The manual clock steps one second past the limit, so no real waiting is needed. Nothing
    // happens by the clock alone; checkSilence() has to be called after it.
    farm.clock.advance(RigRegistry::SilenceSeconds + 1);
    QSignalSpy quietClosed(&quiet, &QTcpSocket::disconnected);
    farm.registry.checkSilence();
    QVERIFY(quietClosed.wait(10000));

    const QList<Sample> samples = farm.scrape();
    QVERIFY(!samples.isEmpty());
    QCOMPARE(valueOf(samples, u"rigmonitor_link_lines_total"_s), 3.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_link_long_line_closes_total"_s), 1.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_link_silence_closes_total"_s), 1.0);
    // The rig that fell silent says so until it connects again.
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_online"_s, {{u"rig"_s, u"q"_s}}), 0.0);
    QCOMPARE(valueOf(samples, u"rigmonitor_rig_silent"_s, {{u"rig"_s, u"q"_s}}), 1.0);
    QTcpSocket back;
    back.connectToHost(QHostAddress::LocalHost, farm.link.port());
    QVERIFY(back.waitForConnected(5000));
    // The same name and pcid on a new connection bring the rig back, and the next scrape must
    // clear its silent mark. The online count had dropped to 0, so waiting for 1 really waits for
    // this report.
    back.write("<矿工:q><总算力:1><币种:ETH><code:>{%pcid:q!}\n");
    QTRY_COMPARE(farm.registry.onlineCount(), 1);
    const QList<Sample> again = farm.scrape();
    QCOMPARE(valueOf(again, u"rigmonitor_rig_online"_s, {{u"rig"_s, u"q"_s}}), 1.0);
    QCOMPARE(valueOf(again, u"rigmonitor_rig_silent"_s, {{u"rig"_s, u"q"_s}}), 0.0);
    farm.link.stop();
}

void TestMetrics::serviceStateAndAlarmLimits_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("temperature"); // 0: off
    QTest::addColumn<int>("hashrateH");   // -1: off
    QTest::addColumn<int>("hashrateMh");  // -1: off
    QTest::newRow("defaults, running") << true << 85 << -1 << -1;
    // A hashrate limit of 0 is a limit that is on and must be written as 0. That is why off is -1
    // in these columns, while for the temperature 0 itself means off.
    QTest::newRow("every limit, stopped") << false << 70 << 50 << 0;
    QTest::newRow("no temperature limit") << true << 0 << 99 << 9;
}

void TestMetrics::serviceStateAndAlarmLimits()
{
    QFETCH(bool, running);
    QFETCH(int, temperature);
    QFETCH(int, hashrateH);
    QFETCH(int, hashrateMh);
    Farm farm;
    // The function refers to this test's local variables and is there for the server to call at a
    // scrape. They are declared before farm, so they outlive the server that holds it.
    farm.server.setFacts([&] {
        MonitorFacts facts;
        facts.serviceRunning = running;
        if (temperature > 0)
            facts.temperatureLimit = temperature;
        if (hashrateH >= 0)
            facts.hashrateLimitH = hashrateH;
        if (hashrateMh >= 0)
            facts.hashrateLimitMh = hashrateMh;
        return facts;
    });
    const QList<Sample> samples = farm.scrape();
    QVERIFY(!samples.isEmpty());
    QCOMPARE(valueOf(samples, u"rigmonitor_service_running"_s), running ? 1.0 : 0.0);
    // A limit that is off has no sample, so a rule comparing with it finds nothing.
    QCOMPARE(valueOf(samples, u"rigmonitor_alarm_gpu_temperature_limit_celsius"_s),
             temperature > 0 ? double(temperature) : Missing);
    QCOMPARE(valueOf(samples, u"rigmonitor_alarm_gpu_hashrate_limit"_s, {{u"unit"_s, u"H/s"_s}}),
             hashrateH >= 0 ? double(hashrateH) : Missing);
    QCOMPARE(valueOf(samples, u"rigmonitor_alarm_gpu_hashrate_limit"_s, {{u"unit"_s, u"Mh/s"_s}}),
             hashrateMh >= 0 ? double(hashrateMh) : Missing);
    // Counting all series of this name also catches one written with an unexpected unit, which the
    // two lookups above would not see.
    QCOMPARE(named(samples, u"rigmonitor_alarm_gpu_hashrate_limit"_s).size(),
             int(hashrateH >= 0) + int(hashrateMh >= 0));
}

void TestMetrics::hostileGpuTextsScrapeQuickly()
{
    // A block never closed, twelve thousand times on each of a hundred rigs:
    // a reader that looks for each block's end from its start takes seconds
    // per rig.
    Farm farm;
    // Each rig carries 12000 openings of 5 bytes, about 60 kB. A search from every opening to the
    // end of the text would take some 360 million steps per rig, where a single pass takes 60
    // thousand.
    std::string hostile = "<总算力:1><GPU:";
    for (int i = 0; i < 12000; ++i)
        hostile += "GPU0[";
    hostile += "><币种:ETH><code:>";
    for (ConnectionId rig = 1; rig <= 100; ++rig)
        farm.add(rig, "h" + QByteArray::number(rig), hostile);
    farm.add(101, "fine", EthRig);

    QElapsedTimer elapsed;
    elapsed.start();
    // The limit that fails the test is the 5000 ms given here; the timer only supplies the number
    // for the message. Parsing comes afterwards, so the start of python does not count towards it.
    const Exchange got = exchange(farm.server.port(), "GET /metrics HTTP/1.1\r\n\r\n", 5000);
    QVERIFY2(got.closed && got.received.startsWith("HTTP/1.1 200 OK\r\n"),
             qPrintable(u"no answer in %1 ms"_s.arg(elapsed.elapsed())));
    QList<Sample> samples;
    QVERIFY(parseExposition(bodyOf(got.received), &samples));
    QCOMPARE(valueOf(samples, u"rigmonitor_rigs_online"_s), 101.0);
    // Both temperatures come from the rig "fine". The unclosed blocks give no reading, yet their
    // rigs are still counted as online above.
    QCOMPARE(named(samples, u"rigmonitor_rig_gpu_temperature_celsius"_s).size(), 2);
}

void TestMetrics::requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine"); // empty: closed without an answer

    QTest::newRow("metrics") << "GET /metrics HTTP/1.1\r\nHost: a\r\nAccept: */*\r\n\r\n"_ba
                             << "HTTP/1.1 200 OK"_ba;
    QTest::newRow("metrics, query, 1.0") << "GET /metrics?debug=1 HTTP/1.0\r\n\r\n"_ba
                                         << "HTTP/1.1 200 OK"_ba;
    QTest::newRow("bare line feeds") << "GET /metrics HTTP/1.1\n\n"_ba
                                     << "HTTP/1.1 200 OK"_ba;
    QTest::newRow("root") << "GET / HTTP/1.1\r\n\r\n"_ba
                          << "HTTP/1.1 404 Not Found"_ba;
    QTest::newRow("longer path") << "GET /metrics/x HTTP/1.1\r\n\r\n"_ba
                                 << "HTTP/1.1 404 Not Found"_ba;
    // Another method on the right path is answered with 404 like an unknown path. Input that is
    // not taken for an HTTP/1 request, in the rows below, gets no answer at all.
    QTest::newRow("post") << "POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n"_ba
                          << "HTTP/1.1 404 Not Found"_ba;
    QTest::newRow("not http") << "hello there\r\n\r\n"_ba << QByteArray();
    QTest::newRow("http/2 preface") << "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"_ba << QByteArray();
    QTest::newRow("lower-case method") << "get /metrics HTTP/1.1\r\n\r\n"_ba << QByteArray();
    // The length covers eight bytes and the blank line. It has to be given because the data
    // contains NUL bytes.
    QTest::newRow("binary") << QByteArray("\x16\x03\x01\x00\xA5\x01\x00\x00\r\n\r\n", 12) << QByteArray();
    // This head has no blank line, so the server has to close on its size alone and cannot wait
    // for the end of the request.
    QTest::newRow("head too large") << "GET /metrics HTTP/1.1\r\nX: "_ba + QByteArray(9000, 'a')
                                    << QByteArray();
}

void TestMetrics::requests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);

    Farm farm;
    farm.add(1, "rig", EthRig);
    const Exchange got = exchange(farm.server.port(), request);
    // HTTP/1.1 would allow the connection to stay open, but here the close marks the end of the
    // answer. exchange() depends on it too, as it would otherwise wait out its full time.
    QVERIFY2(got.closed, "the server keeps no connection after its answer");
    if (statusLine.isEmpty()) {
        QCOMPARE(got.received, QByteArray());
        return;
    }
    QVERIFY2(got.received.startsWith(statusLine + "\r\n"), got.received.left(100).constData());
    // The head is cut before the blank line, without its last line end. The searches below include
    // a line end after the header, so neither of the two headers may be moved to the last place
    // without changing them.
    const QByteArray head = got.received.left(got.received.indexOf("\r\n\r\n"));
    const QByteArray body = bodyOf(got.received);
    QVERIFY(head.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
    if (statusLine.contains("200")) {
        QVERIFY(head.contains("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
        // The raw text is checked here, not the parsed value: the line stands alone and the figure
        // is written as 1, not 1.0.
        QVERIFY(body.contains("\nrigmonitor_rigs_online 1\n"));
    }
}

void TestMetrics::connectionsAreCappedAndIdleOnesClosed()
{
    Farm farm;
    // Short enough to keep the test quick, yet it must outlast the steps up to the check that the
    // newest socket is still connected; otherwise that one would already have been closed for
    // being idle.
    farm.server.setHeadDeadline(1500);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < MetricsServer::MaxConnections; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, farm.server.port());
        QVERIFY(silent.back()->waitForConnected(5000));
    }
    // A client sees its connection as made once the system has accepted it, possibly before the
    // server has taken it. The cap is only reached when the server itself counts them all.
    QTRY_COMPARE(farm.server.connectionCount(), MetricsServer::MaxConnections);

    // One more gets in: the oldest of those that never sent a request makes room.
    const Exchange served = exchange(farm.server.port(), "GET /metrics HTTP/1.1\r\n\r\n");
    QVERIFY(served.received.startsWith("HTTP/1.1 200"));
    // The client learns of the close through its event loop, hence the waiting check. The newest
    // connection staying open shows that the place was made by closing the oldest.
    QTRY_COMPARE(silent.front()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(silent.back()->state(), QAbstractSocket::ConnectedState);

    // Silent ones are closed after the idle time, and the server takes scrapes again.
    for (auto& socket : silent) {
        // The evicted socket has already sent its signal, so a new spy on it would wait in vain.
        // The others are closed one after another while the loop waits.
        if (socket->state() != QAbstractSocket::UnconnectedState)
            QVERIFY(QSignalSpy(socket.get(), &QTcpSocket::disconnected).wait(10000));
    }
    QTRY_COMPARE(farm.server.connectionCount(), 0);
    QVERIFY(
        exchange(farm.server.port(), "GET /metrics HTTP/1.1\r\n\r\n").received.startsWith("HTTP/1.1 200"));
}

void TestMetrics::tricklingHeadsAreClosedAtTheirDeadline()
{
    Farm farm;
    farm.server.setHeadDeadline(1000);
    // Every place taken by a peer that sends one byte of its head at a time,
    // never going quiet for long.
    std::vector<std::unique_ptr<QTcpSocket>> tricklers;
    for (int i = 0; i < MetricsServer::MaxConnections; ++i) {
        tricklers.push_back(std::make_unique<QTcpSocket>());
        tricklers.back()->connectToHost(QHostAddress::LocalHost, farm.server.port());
        QVERIFY(tricklers.back()->waitForConnected(5000));
    }
    QTRY_COMPARE(farm.server.connectionCount(), MetricsServer::MaxConnections);
    QTimer trickle;
    qsizetype sent = 0;
    // At one byte every 100 ms these 4034 bytes would take over six minutes, and the blank line
    // that ends a head is missing anyway. No trickler can therefore complete a request during the
    // test.
    const QByteArray head = "GET /metrics HTTP/1.1\r\nX-Padding: " + QByteArray(4000, 'x');
    // Bytes arrive ten times within the 1000 ms deadline, so a limit that started anew with each
    // byte would never close these connections. The deadline has to cover the head as a whole.
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (auto& socket : tricklers) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(head.mid(sent % head.size(), 1));
        }
        ++sent;
    });
    trickle.start(100);

    // A scraper gets in at once: the oldest trickler makes room for it.
    QVERIFY(exchange(farm.server.port(), "GET /metrics HTTP/1.1\r\n\r\n", 2000)
                .received.startsWith("HTTP/1.1 200 OK"));
    // And the deadline closes the rest, trickling or not.
    const auto allClosed = [&] {
        return std::all_of(tricklers.begin(), tricklers.end(), [](const auto& socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    // The macro evaluates the condition again and again while it runs the event loop, so the
    // tricklers keep sending until the server has closed them.
    QTRY_VERIFY_WITH_TIMEOUT(allClosed(), 5000);
    QTRY_COMPARE(farm.server.connectionCount(), 0);
}

void TestMetrics::concurrentScrapesShareOneFormat()
{
    // Holds the first format open until all five requests are in; one that finished early could
    // answer the first scraper alone. The format also stops on cancelled, so a check that fails
    // before the release does not leave it spinning.
    std::atomic<bool> release{false};
    std::atomic<int> snapshots{0};
    ScrapeScheduler scheduler(
        [&snapshots] {
            ++snapshots;
            return FarmSnapshot();
        },
        [&release](const FarmSnapshot&, const std::atomic<bool>& cancelled) {
            while (!release && !cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return QByteArray("text");
        });
    std::vector<std::unique_ptr<QObject>> scrapers;
    QStringList answers;
    for (int i = 0; i < 5; ++i) {
        scrapers.push_back(std::make_unique<QObject>());
        // The number is captured by value since the answer comes after the loop has moved on. It
        // lets the list below prove that the answers arrive in the order of the requests.
        QVERIFY(scheduler.request(scrapers.back().get(), [&answers, i](const QByteArray& text) {
            answers << QString::number(i) + u':' + QString::fromUtf8(text);
        }));
    }
    QCOMPARE(scheduler.waiting(), 5);
    release = true;
    QTRY_COMPARE(answers.size(), 5);
    QCOMPARE(answers, (QStringList{u"0:text"_s, u"1:text"_s, u"2:text"_s, u"3:text"_s, u"4:text"_s}));
    QCOMPARE(scheduler.formatsStarted(), 1);
    // Sharing covers the snapshot too: the farm is copied once for the five scrapes.
    QCOMPARE(snapshots.load(), 1);
    QCOMPARE(scheduler.waiting(), 0);

    // The next scrape, after the answer, gets a fresh one.
    QVERIFY(
        scheduler.request(scrapers.front().get(), [&answers](const QByteArray&) { answers << u"again"_s; }));
    // release is still true, so this format ends at once. The count of 2 shows that the text kept
    // from the first round was not handed out again.
    QTRY_COMPARE(answers.size(), 6);
    QCOMPARE(scheduler.formatsStarted(), 2);
}

void TestMetrics::abandonedScrapesCancelTheirFormat()
{
    // A format that only ends when cancelled (or after half a minute): an
    // abandoned scrape whose format ran on would hold every later one.
    std::atomic<int> finished{0};
    ScrapeScheduler scheduler([] { return FarmSnapshot(); },
                              [&finished](const FarmSnapshot&, const std::atomic<bool>& cancelled) {
                                  QElapsedTimer waited;
                                  waited.start();
                                  while (!cancelled && waited.elapsed() < 30000)
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                  ++finished;
                                  return QByteArray(cancelled ? "" : "late");
                              });
    int answered = 0;
    // The two ways to give up alternate: odd ones withdraw and are then destroyed, even ones are
    // just destroyed at the end of their turn. The event loop does not run in between, so no
    // answer could be delivered to them.
    for (int i = 0; i < 100; ++i) {
        auto scraper = std::make_unique<QObject>();
        QVERIFY(scheduler.request(scraper.get(), [&answered](const QByteArray&) { ++answered; }));
        if (i % 2)
            scheduler.withdraw(scraper.get()); // the connection closed
        // else the connection is destroyed with its request
    }
    QCOMPARE(scheduler.waiting(), 0);
    // The format would go on for 30 seconds by itself, so finishing within 5 means it was
    // cancelled. One finish and one start for 100 requests show that the abandoned ones did not
    // each get a format.
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 1, 5000);
    QCOMPARE(answered, 0);
    QCOMPARE(scheduler.formatsStarted(), 1);
}

void TestMetrics::waitingScrapesAreBounded()
{
    std::atomic<bool> release{false};
    ScrapeScheduler scheduler([] { return FarmSnapshot(); },
                              [&release](const FarmSnapshot&, const std::atomic<bool>& cancelled) {
                                  while (!release && !cancelled)
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                  return QByteArray("text");
                              });
    QObject scraper;
    int answered = 0;
    // One object makes all these requests, so the bound is on requests waiting and not on
    // different scrapers.
    for (int i = 0; i < ScrapeScheduler::MaxWaiting; ++i)
        QVERIFY(scheduler.request(&scraper, [&answered](const QByteArray&) { ++answered; }));
    // A refused request is reported by the return value, and its callback must not run later: it
    // would push the count of answers one too high.
    QVERIFY(!scheduler.request(&scraper, [&answered](const QByteArray&) { ++answered; }));
    QCOMPARE(scheduler.waiting(), ScrapeScheduler::MaxWaiting);
    release = true;
    QTRY_COMPARE(answered, ScrapeScheduler::MaxWaiting);
    // Room again once answered.
    QVERIFY(scheduler.request(&scraper, [&answered](const QByteArray&) { ++answered; }));
    QTRY_COMPARE(answered, ScrapeScheduler::MaxWaiting + 1);
}

void TestMetrics::destructionDoesNotWaitForTheFormat()
{
    std::atomic<bool> started{false};
    auto scheduler = std::make_unique<ScrapeScheduler>(
        [] { return FarmSnapshot(); },
        [&started](const FarmSnapshot&, const std::atomic<bool>& cancelled) {
            // The format may still be running when the scheduler is gone. It touches this test's
            // variable just here, and the test waits for that before destroying anything; a later
            // use of a local in this function would break that.
            started = true;
            QElapsedTimer waited;
            waited.start();
            while (!cancelled && waited.elapsed() < 30000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return QByteArray();
        });
    QObject scraper;
    bool answered = false;
    QVERIFY(scheduler->request(&scraper, [&answered](const QByteArray&) { answered = true; }));
    // Without this wait the scheduler could be destroyed before the format had begun, and the time
    // measured below would say nothing.
    QTRY_VERIFY(started.load());
    QElapsedTimer elapsed;
    elapsed.start();
    scheduler.reset();
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(u"%1 ms"_s.arg(elapsed.elapsed())));
    // Runs the event loop for a moment, so that an answer already queued for the scraper would be
    // delivered and noticed.
    QTest::qWait(50);
    QVERIFY(!answered);
}

void TestMetrics::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("metrics");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("error"); // empty when valid

    QTest::newRow("off by default") << QStringList{} << false << 0 << u"127.0.0.1"_s << QString();
    QTest::newRow("port") << QStringList{u"--metrics-port"_s, u"9101"_s} << true << 9101 << u"127.0.0.1"_s
                          << QString();
    // Port 0 is a valid request for a free port, so the port alone cannot say whether metrics are
    // wanted. That is what the separate metrics flag is for.
    QTest::newRow("free port") << QStringList{u"--metrics-port=0"_s} << true << 0 << u"127.0.0.1"_s
                               << QString();
    QTest::newRow("all IPv4") << QStringList{u"--metrics-port=9101"_s, u"--metrics-address=0.0.0.0"_s} << true
                              << 9101 << u"0.0.0.0"_s << QString();
    QTest::newRow("IPv6 loopback") << QStringList{u"--metrics-port=0"_s, u"--metrics-address"_s, u"::1"_s}
                                   << true << 0 << u"::1"_s << QString();

    // The values for metrics, port and address only fill the columns: commandLine() returns after
    // checking the error, before it would compare them.
    const auto bad = [](const char* name, const QStringList& args, const QString& error) {
        QTest::newRow(name) << args << false << 0 << QString() << error;
    };
    bad("port too big", {u"--metrics-port=65536"_s}, ConsoleTexts::ErrorMetricsPort.arg(u"65536"_s));
    bad("port not a number", {u"--metrics-port=web"_s}, ConsoleTexts::ErrorMetricsPort.arg(u"web"_s));
    bad("port negative", {u"--metrics-port=-1"_s}, ConsoleTexts::ErrorMetricsPort.arg(u"-1"_s));
    // The link's port clashes although no option names it, while the next row clashes with a port
    // chosen on the same command line.
    bad("port of the link", {u"--metrics-port=4489"_s}, ConsoleTexts::ErrorMetricsPortClash.arg(4489));
    bad("port of the updates", {u"--update-port=9000"_s, u"--metrics-port=9000"_s},
        ConsoleTexts::ErrorMetricsPortClash.arg(9000));
    // Only a complete numeric address is accepted. A name that would need a lookup is refused, and
    // so is the short form in the next row, which some system functions would read as 127.0.0.1.
    bad("host name", {u"--metrics-port=1"_s, u"--metrics-address=localhost"_s},
        ConsoleTexts::ErrorMetricsAddress.arg(u"localhost"_s));
    bad("short IPv4", {u"--metrics-port=1"_s, u"--metrics-address=127.1"_s},
        ConsoleTexts::ErrorMetricsAddress.arg(u"127.1"_s));
    bad("IPv4 out of range", {u"--metrics-port=1"_s, u"--metrics-address=300.0.0.1"_s},
        ConsoleTexts::ErrorMetricsAddress.arg(u"300.0.0.1"_s));
    bad("empty address", {u"--metrics-port=1"_s, u"--metrics-address="_s},
        ConsoleTexts::ErrorMetricsAddress.arg(QString()));
    bad("address without port", {u"--metrics-address=127.0.0.1"_s}, ConsoleTexts::ErrorMetricsAddressAlone);
}

void TestMetrics::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, metrics);
    QFETCH(int, port);
    QFETCH(QString, address);
    QFETCH(QString, error);

    const CommandLineOptions options =
        parseCommandLine(QStringList{u"/opt/rig/rigmonitor"_s} + args, u"/opt/rig"_s);
    // The exact message is compared before the valid flag, so a failure shows which error was
    // reported. A valid command line has to leave the message empty.
    QCOMPARE(options.error, error);
    QCOMPARE(options.valid, error.isEmpty());
    if (!options.valid)
        return;
    QCOMPARE(options.metrics, metrics);
    QCOMPARE(int(options.metricsPort), port);
    // Comparing parsed addresses and not their texts makes the check independent of how an address
    // is spelled.
    QCOMPARE(options.metricsAddress, QHostAddress(address));
}

void TestMetrics::helpNamesTheOptions()
{
    // The help comes back as text in the options, so it can be checked without starting the
    // program.
    const CommandLineOptions help = parseCommandLine({u"rigmonitor"_s, u"--help"_s}, u"/opt/rig"_s);
    QVERIFY(help.helpText.contains(u"--metrics-port"_s));
    QVERIFY(help.helpText.contains(u"--metrics-address"_s));
}

// Gives the tests a core application without a display, which is enough for the event loop that
// sockets and timers need. The moc file is included because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestMetrics)
#include "tst_metrics.moc"
