// A real headless monitor with a farm of simulated rigs, attacked from the
// LAN side as a broken or hostile peer would: its memory stays bounded, the
// farm stays online and nothing a peer sends reaches the operator's terminal.
#include "processes.h"

#include "base/cp936.h"
#include "base/settingkeys.h"
#include "base/settings.h"
#include "riglink/linklimits.h"
#include "riglink/linktexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString Online = QStringLiteral("上线");
const QString Lost = QStringLiteral("与监控器断开连接");
const QString Started = QStringLiteral("监控服务启动成功！");
constexpr int FarmRigs = 20;
// A rig's online line is written once it has stayed one report interval, at
// the next silence check: up to 15 s after it joined.
constexpr int LineDelayMs = 15000;
constexpr qint64 MemoryBound = 64 * 1024 * 1024;
// A sanitizer build (RIGMON_SANITIZE) runs the monitor several times slower
// and keeps freed memory in quarantine: the attacks run and every other check
// holds, but its memory and its pace under a flood are not measured there.
#ifdef RIGMON_SANITIZE
constexpr bool MeasuredBounds = false;
#else
constexpr bool MeasuredBounds = true;
#endif

// A loopback connection for an attacker's thread; -1 when refused.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval timeout{0, 200 * 1000}; // a monitor that stops reading must not hold the attacker
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
}

// One attack, run on its own thread until stopped, so that the test's own
// thread keeps reading the monitor's output.
using Attack = void (*)(quint16 port, const std::atomic<bool>& stop);

void recordFlood(quint16 port, const std::atomic<bool>& stop)
{
    std::string lines;
    while (lines.size() < 64 * 1024)
        lines += "%a:b!%wallet:0x" + std::to_string(lines.size()) + "!\n";
    std::vector<int> peers;
    for (int i = 0; i < 200; ++i)
        peers.push_back(connectTo(port));
    while (!stop) {
        for (int fd : peers) {
            if (fd >= 0)
                ::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    for (int fd : peers)
        ::close(fd);
}

void partialLineHold(quint16 port, const std::atomic<bool>& stop)
{
    // Each just under the line limit, never ended: together far beyond what
    // the monitor keeps for all its peers.
    const std::string unfinished(60000, 'x');
    std::vector<int> peers;
    for (int i = 0; i < 1000 && !stop; ++i) {
        const int fd = connectTo(port);
        if (fd < 0)
            continue;
        sendAll(fd, unfinished);
        peers.push_back(fd);
    }
    while (!stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int fd : peers)
        ::close(fd);
}

void connectChurn(quint16 port, const std::atomic<bool>& stop)
{
    // A fresh name each time and no pcid: a row each, if rows were kept.
    for (int n = 0; !stop; ++n) {
        const int fd = connectTo(port);
        if (fd < 0)
            continue;
        sendAll(fd, "<矿工:churn" + std::to_string(n) + "><总算力:1>\n");
        if (n % 2 == 0) // half of them also wait to be seen before they go
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::close(fd);
    }
}

void escapeNames(quint16 port, const std::atomic<bool>& stop)
{
    // Erase the line, move up, forge a tab-separated log entry, ring the bell.
    const std::string name =
        "\x1b[2K\x1b[1Aevil\t2026-01-01 00:00:00\t矿工：fake上线\x07\x1b]0;title\x07\r\x9b"
        "31m";
    std::vector<int> peers;
    for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(port);
        sendAll(fd,
                "<矿工:" + name + std::to_string(i) + "><总算力:1>{%pcid:EVIL" + std::to_string(i) + "!}\n");
        peers.push_back(fd);
    }
    while (!stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int fd : peers)
        ::close(fd);
}

// One GET /metrics that waits at most `ms` for the whole answer; what came.
QByteArray scrapeWithin(quint16 port, int ms)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sendAll(fd, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray got;
    QElapsedTimer elapsed;
    elapsed.start();
    char buffer[65536];
    for (ssize_t n; elapsed.elapsed() < ms && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        got.append(buffer, n);
    ::close(fd);
    return got;
}

// A scrape that asks and leaves before the answer.
void abandonScrape(quint16 port)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return;
    sendAll(fd, "GET /metrics HTTP/1.1\r\n\r\n");
    ::close(fd);
}

// Kilobytes of a /proc/PID/status field ("VmRSS", "VmHWM").
qint64 statusBytes(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// The last value of a counter in the monitor's --stats lines.
qint64 lastStat(const TestProcess& monitor, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("\\b%1=(\\d+)").arg(name));
    for (qsizetype i = monitor.err().size(); i-- > 0;) {
        if (const auto match = pattern.match(monitor.err().at(i)); match.hasMatch())
            return match.captured(1).toLongLong();
    }
    return -1;
}

// The open-file limit of the monitors below, whatever the machine allows: the
// socket flood is sized against it.
constexpr rlim_t MonitorFiles = 20000;

// A headless monitor on a free port with --stats; returns its port (0 when it did not start).
quint16 startMonitor(TestProcess& monitor, const QString& dataDir)
{
    monitor.process().setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_max = std::min(limit.rlim_max, MonitorFiles);
        limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    static int runs = 0;
    env.insert(QStringLiteral("RIGMON_INSTANCE_KEY"),
               QStringLiteral("hostile-%1-%2").arg(QCoreApplication::applicationPid()).arg(++runs));
    monitor.start({QStringLiteral("--headless"), QStringLiteral("--start"), QStringLiteral("--stats"),
                   QStringLiteral("--data-dir"), dataDir, QStringLiteral("--link-port"), QStringLiteral("0")},
                  env);
    const QString announced = QStringLiteral("监控服务端口：");
    if (!QTest::qWaitFor([&] { return monitor.hasOut(announced); }, 10000))
        return 0;
    return quint16(monitor.out().filter(announced).first().section(announced, 1).toUInt());
}

// rigagent rigs named PREFIX0001...; each sends its first status line as it connects.
void startRigs(TestProcess& agent, quint16 port, const QString& prefix, int rigs, const QString& interval)
{
    agent.start({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                 QString::number(port), QStringLiteral("--rigs"), QString::number(rigs),
                 QStringLiteral("--interval"), interval, QStringLiteral("--name-prefix"), prefix});
}

// Run-log lines that say a rig of this name prefix came online, or went.
int cameOnline(const TestProcess& monitor, const QString& prefix)
{
    int count = 0;
    for (const QString& line : monitor.out()) {
        if (line.contains(LinkTexts::MinerLabel + prefix) && line.endsWith(Online))
            ++count;
    }
    return count;
}

QStringList wentOffline(const TestProcess& monitor, const QString& prefix)
{
    QStringList lines;
    for (const QString& line : monitor.out()) {
        if (line.contains(prefix) && line.contains(Lost))
            lines.append(line);
    }
    return lines;
}

qint64 openFiles(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size();
}

} // namespace

class TestHostilePeers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void farmOutlastsTheAttack_data();
    void farmOutlastsTheAttack();
    // Fake rigs, one line each from one address, cannot keep a real rig out.
    void newRigAfterFakeRigs();
    // Nor can sockets held open without a line.
    void rigJoinsDuringSocketFlood_data();
    void rigJoinsDuringSocketFlood();
    void scrapersCannotHoldTheMonitor();
};

void TestHostilePeers::initTestCase()
{
    // Without the built programs every case would fail on its first wait, not saying why.
    const QString missing =
        TestProcess::missingPrograms({QStringLiteral("rigmonitor"), QStringLiteral("rigagent")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestHostilePeers::farmOutlastsTheAttack_data()
{
    QTest::addColumn<void*>("attack");
    QTest::newRow("record flood from 200 connections") << reinterpret_cast<void*>(&recordFlood);
    QTest::newRow("unfinished lines held by 1000 connections") << reinterpret_cast<void*>(&partialLineHold);
    QTest::newRow("connect churn with fresh names") << reinterpret_cast<void*>(&connectChurn);
    QTest::newRow("escape sequences in names") << reinterpret_cast<void*>(&escapeNames);
}

void TestHostilePeers::farmOutlastsTheAttack()
{
    QFETCH(void*, attack);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    static int cases = 0;
    env.insert(QStringLiteral("RIGMON_INSTANCE_KEY"),
               QStringLiteral("hostile-%1-%2").arg(QCoreApplication::applicationPid()).arg(++cases));

    TestProcess monitor(QStringLiteral("rigmonitor"));
    monitor.start({QStringLiteral("--headless"), QStringLiteral("--start"), QStringLiteral("--stats"),
                   QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--link-port"),
                   QStringLiteral("0")},
                  env);
    const QString announced = QStringLiteral("监控服务端口：");
    QTRY_VERIFY_WITH_TIMEOUT(monitor.hasOut(announced), 10000);
    const quint16 port = quint16(monitor.out().filter(announced).first().section(announced, 1).toUInt());
    TestProcess farm(QStringLiteral("rigagent"));
    farm.start({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(port), QStringLiteral("--rigs"), QString::number(FarmRigs),
                QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--name-prefix"),
                QStringLiteral("farm")});
    QTRY_COMPARE_WITH_TIMEOUT(monitor.countOut(Online), FarmRigs, 15000);
    QTest::qWait(1500);
    const qint64 pid = monitor.process().processId();
    const qint64 before = statusBytes(pid, "VmRSS");
    QVERIFY(before > 0);

    std::atomic<bool> stop{false};
    std::thread attacker(reinterpret_cast<Attack>(attack), port, std::cref(stop));
    QTest::qWait(5000);
    const qint64 reportsLate = lastStat(monitor, QStringLiteral("reports"));
    QTest::qWait(1500);
    const qint64 reportsLater = lastStat(monitor, QStringLiteral("reports"));
    stop = true;
    attacker.join();

    // Bounded memory: the peak over the whole attack.
    const qint64 peak = statusBytes(pid, "VmHWM");
    qInfo("idle %lld KiB, peak %lld KiB, lines %lld, rigs %lld, held closes %lld", before / 1024, peak / 1024,
          lastStat(monitor, QStringLiteral("lines")), lastStat(monitor, QStringLiteral("rigs")),
          lastStat(monitor, QStringLiteral("held_closes")));
    if (MeasuredBounds) {
        QVERIFY2(peak - before < MemoryBound,
                 qPrintable(QStringLiteral("idle %1 KiB, peak %2 KiB").arg(before / 1024).arg(peak / 1024)));
        // The farm reported all along.
        QVERIFY2(reportsLater > reportsLate, qPrintable(monitor.err().join(u'\n').right(2000)));
    }
    // None of the farm went offline.
    for (const QString& line : monitor.out().filter(Lost))
        QVERIFY2(!line.contains(QStringLiteral("farm")), qPrintable(line));
    QCOMPARE(monitor.process().state(), QProcess::Running);

    // Rows left behind by the attack: only those of rigs that said who they are.
    QTRY_VERIFY_WITH_TIMEOUT(lastStat(monitor, QStringLiteral("online")) == FarmRigs, 10000);
    QVERIFY(lastStat(monitor, QStringLiteral("rigs")) <= FarmRigs + 5);

    // Nothing a peer sent reaches the terminal or the log file as a control character.
    QFile log(dir.filePath(QStringLiteral("LanmaiMonitor.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logText = Cp936::decode(log.readAll());
    for (const QString& text : QStringList{monitor.out().join(u'\n'), logText}) {
        for (const QString& line : text.split(u'\n')) {
            for (const QChar c : line) {
                const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0);
                // A tab between the time and the text is the printer's own.
                QVERIFY2(!control || (c == u'\t' && line.count(u'\t') == 1) || c == u'\r',
                         line.toUtf8().toPercentEncoding(" :/[]<>{}").constData());
            }
        }
    }
}

void TestHostilePeers::newRigAfterFakeRigs()
{
    // Past its budget of new rigs the address gets no more rows. A farm
    // behind one address that raises the budget may fill the registry
    // instead: which rows then go is tested on the registry (test_riglink).
    constexpr int RealRigs = 500;
    constexpr int FakeRigs = 21000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestProcess monitor(QStringLiteral("rigmonitor"));
    const quint16 port = startMonitor(monitor, dir.path());
    QVERIFY(port != 0);
    TestProcess farm(QStringLiteral("rigagent"));
    startRigs(farm, port, QStringLiteral("farm"), RealRigs, QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(cameOnline(monitor, QStringLiteral("farm")), RealRigs, 20000);
    QTest::qWait(1500);
    const qint64 pid = monitor.process().processId();
    const qint64 before = statusBytes(pid, "VmRSS");

    // The fakes come from 127.0.0.2, the real rigs from 127.0.0.1.
    TestProcess fakes(QStringLiteral("peerflood"));
    fakes.start(
        {QStringLiteral("oneline"), QString::number(port), QString::number(FakeRigs), QStringLiteral("2")});
    QVERIFY(fakes.process().waitForFinished(90000));
    // Some lines may meet a connection the monitor has already closed to keep
    // within its budgets; nearly all must have gone out for the attack to count.
    const QString flood = fakes.out().join(u' ');
    QVERIFY2(flood.startsWith(QStringLiteral("sent ")) && flood.section(u' ', 1, 1).toInt() >= FakeRigs * 9 / 10,
             qPrintable(flood));
    QTRY_VERIFY_WITH_TIMEOUT(lastStat(monitor, QStringLiteral("budget_refused")) > 0, 10000);

    // A real rig that comes now gets its row and keeps it, reporting.
    TestProcess late(QStringLiteral("rigagent"));
    startRigs(late, port, QStringLiteral("late"), 1, QStringLiteral("0.5"));
    QTRY_COMPARE_WITH_TIMEOUT(cameOnline(monitor, QStringLiteral("late")), 1, 10000 + LineDelayMs);
    const qint64 reports = lastStat(monitor, QStringLiteral("reports"));
    QTRY_VERIFY_WITH_TIMEOUT(lastStat(monitor, QStringLiteral("reports")) > reports, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(lastStat(monitor, QStringLiteral("online")), RealRigs + 1, 5000);
    QVERIFY2(wentOffline(monitor, QStringLiteral("late")).isEmpty(),
             qPrintable(wentOffline(monitor, QStringLiteral("late")).join(u'\n')));
    // The farm was online all along.
    QVERIFY2(wentOffline(monitor, QStringLiteral("farm")).isEmpty(),
             qPrintable(wentOffline(monitor, QStringLiteral("farm")).join(u'\n')));
    QVERIFY(cameOnline(monitor, QStringLiteral("farm")) == RealRigs);

    const qint64 peak = statusBytes(pid, "VmHWM");
    qInfo("idle %lld KiB, peak %lld KiB, rigs %lld, evicted %lld, refused for the budget %lld", before / 1024,
          peak / 1024, lastStat(monitor, QStringLiteral("rigs")),
          lastStat(monitor, QStringLiteral("evicted")), lastStat(monitor, QStringLiteral("budget_refused")));
    if (MeasuredBounds)
        QVERIFY2(peak - before < MemoryBound,
                 qPrintable(QStringLiteral("idle %1 KiB, peak %2 KiB").arg(before / 1024).arg(peak / 1024)));

    // The run log says it once, naming the address.
    const QString said = LinkTexts::NewRigBudget.arg(QStringLiteral("127.0.0.2")).section(u'%', 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.hasOut(said), 15000);
    QCOMPARE(monitor.countOut(said), 1);
    QCOMPARE(lastStat(monitor, QStringLiteral("rigs")), qint64(RealRigs + 1 + 1000));
}

void TestHostilePeers::rigJoinsDuringSocketFlood_data()
{
    QTest::addColumn<bool>("budgetsRaised");
    QTest::addColumn<QString>("said");
    QTest::newRow("over the budget of unidentified connections")
        << false << LinkTexts::UnidentifiedBudget.section(u'%', 0, 0);
    // With budgets as high as a farm may set them, the open-file limit is what holds.
    QTest::newRow("open files near the limit") << true << LinkTexts::FilesNearLimit.section(u'%', 0, 0);
}

void TestHostilePeers::rigJoinsDuringSocketFlood()
{
    QFETCH(bool, budgetsRaised);
    QFETCH(QString, said);
    // 25,000 sockets, more than the monitor may open, from two processes and
    // 100 addresses: each address stays under its own cap, the whole over the budget.
    constexpr int Sockets = 12500;
    constexpr int HoldSeconds = 20;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (budgetsRaised) {
        Settings settings(dir.filePath(QStringLiteral("config.ini")),
                          dir.filePath(QStringLiteral("install.ini")));
        const QString most = QString::number(SettingKeys::UnidentifiedConnections.max);
        QVERIFY(settings.setValue(SettingKeys::UnidentifiedConnections, most));
        QVERIFY(settings.setValue(SettingKeys::UnidentifiedPerAddress, most));
    }
    TestProcess monitor(QStringLiteral("rigmonitor"));
    const quint16 port = startMonitor(monitor, dir.path());
    QVERIFY(port != 0);
    TestProcess farm(QStringLiteral("rigagent"));
    startRigs(farm, port, QStringLiteral("farm"), FarmRigs, QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(cameOnline(monitor, QStringLiteral("farm")), FarmRigs, 15000 + LineDelayMs);
    const qint64 pid = monitor.process().processId();

    std::vector<std::unique_ptr<TestProcess>> floods;
    for (const int first : {10, 60}) {
        floods.push_back(std::make_unique<TestProcess>(QStringLiteral("peerflood")));
        floods.back()->start({QStringLiteral("hold"), QString::number(port), QString::number(Sockets),
                              QString::number(first), QStringLiteral("50"), QString::number(HoldSeconds)});
    }
    QTest::qWait(1000); // the flood is under way
    TestProcess late(QStringLiteral("rigagent"));
    startRigs(late, port, QStringLiteral("late"), 1, QStringLiteral("1"));
    QElapsedTimer joining;
    joining.start();
    qint64 peakFiles = 0;
    const int deadlineMs = MeasuredBounds ? 5000 : 20000;
    // Joined when the monitor counts it online (its line follows later).
    while (lastStat(monitor, QStringLiteral("online")) <= FarmRigs && joining.elapsed() < deadlineMs) {
        peakFiles = std::max(peakFiles, openFiles(pid));
        QTest::qWait(100);
    }
    const qint64 joinedMs = joining.elapsed();
    QTRY_VERIFY2_WITH_TIMEOUT(cameOnline(monitor, QStringLiteral("late")) == 1,
                              qPrintable(monitor.out().join(u'\n').right(2000) + monitor.err().join(u'\n').right(600)),
                              LineDelayMs);
    for (const auto& flood : floods)
        QTRY_VERIFY_WITH_TIMEOUT(flood->countOut(QStringLiteral("opened")) == 1, 20000);
    peakFiles = std::max(peakFiles, openFiles(pid));
    qInfo("rig online after %lld ms, monitor files %lld, closed unidentified %lld, refused %lld", joinedMs,
          peakFiles, lastStat(monitor, QStringLiteral("shed")), lastStat(monitor, QStringLiteral("refused")));
    // Connections the backlog could not take yet come as their handshakes are retried.
    QTRY_VERIFY_WITH_TIMEOUT(lastStat(monitor, QStringLiteral("shed")) > 0, 15000);
    QCOMPARE(monitor.countOut(said), 1);
    QVERIFY(wentOffline(monitor, QStringLiteral("farm")).isEmpty());
    QVERIFY(wentOffline(monitor, QStringLiteral("late")).isEmpty());
    QCOMPARE(monitor.process().state(), QProcess::Running);
}

void TestHostilePeers::scrapersCannotHoldTheMonitor()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RIGMON_INSTANCE_KEY"),
               QStringLiteral("hostile-metrics-%1").arg(QCoreApplication::applicationPid()));
    TestProcess monitor(QStringLiteral("rigmonitor"));
    monitor.start({QStringLiteral("--headless"), QStringLiteral("--start"), QStringLiteral("--data-dir"),
                   dir.path(), QStringLiteral("--link-port"), QStringLiteral("0"),
                   QStringLiteral("--update-port"), QStringLiteral("0"), QStringLiteral("--metrics-port"),
                   QStringLiteral("0")},
                  env);
    const QString announced = QStringLiteral("监控服务端口：");
    const QString listening = QStringLiteral("指标服务已启动，地址：");
    QTRY_VERIFY_WITH_TIMEOUT(monitor.hasOut(announced) && monitor.hasOut(listening), 10000);
    const quint16 linkPort = quint16(monitor.out().filter(announced).first().section(announced, 1).toUInt());
    const quint16 metricsPort =
        quint16(QUrl(monitor.out().filter(listening).first().section(listening, 1).trimmed()).port());
    QVERIFY(metricsPort > 0);

    constexpr int Farm = 200;
    TestProcess farm(QStringLiteral("rigagent"));
    farm.start({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(linkPort), QStringLiteral("--rigs"), QString::number(Farm),
                QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--name-prefix"),
                QStringLiteral("farm")});
    QTRY_VERIFY_WITH_TIMEOUT(monitor.countOut(Online) >= Farm, 20000);

    // Peers whose GPU text is a block opened twelve thousand times: once
    // seconds of formatting per scrape each.
    constexpr int Hostile = 100;
    std::string gpus;
    for (int i = 0; i < 12000; ++i)
        gpus += "GPU0[";
    std::vector<int> hostile;
    for (int i = 0; i < Hostile; ++i) {
        hostile.push_back(connectTo(linkPort));
        sendAll(hostile.back(), "<矿工:gpu" + std::to_string(i) + "><总算力:1><GPU:" + gpus +
                                    "><币种:ETH><code:>{%pcid:GPU" + std::to_string(i) + "!}\n");
    }
    const QByteArray allOnline = "\nrigmonitor_rigs_online " + QByteArray::number(Farm + Hostile) + "\n";
    QTRY_VERIFY_WITH_TIMEOUT(scrapeWithin(metricsPort, 5000).contains(allOnline), 20000);

    // A hundred scrapers that ask and leave; then one that waits gets its answer soon.
    // (Every place may still be taken for a moment by those leaving: it asks again.)
    for (int i = 0; i < 100; ++i)
        abandonScrape(metricsPort);
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray answer;
    while (!answer.startsWith("HTTP/1.1 200 OK") && elapsed.elapsed() < 5000) {
        answer = scrapeWithin(metricsPort, int(5000 - elapsed.elapsed()));
        if (answer.isEmpty())
            QTest::qWait(20);
    }
    QVERIFY2(answer.startsWith("HTTP/1.1 200 OK") && answer.contains(allOnline),
             qPrintable(QStringLiteral("after %1 ms: %2")
                            .arg(elapsed.elapsed())
                            .arg(QString::fromUtf8(answer.left(100)))));

    // Asked to stop while more are abandoned, the monitor ends at once and lets go of its lock.
    for (int i = 0; i < 100; ++i)
        abandonScrape(metricsPort);
    monitor.process().terminate();
    QVERIFY2(monitor.process().waitForFinished(5000), "still running 5 s after SIGTERM");
    QCOMPARE(monitor.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.process().exitCode(), 0);
    for (int fd : hostile)
        ::close(fd);
}

QTEST_GUILESS_MAIN(TestHostilePeers)
#include "tst_hostilepeers.moc"
