// A real headless monitor with a farm of simulated rigs, attacked from the
// LAN side as a broken or hostile peer would: its memory stays bounded, the
// farm stays online and nothing a peer sends reaches the operator's terminal.
#include "processes.h"

#include "base/cp936.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
        "\x1b[2K\x1b[1Aevil\t2026-01-01 00:00:00\t矿工：fake上线\x07\x1b]0;title\x07\r\x9b" "31m";
    std::vector<int> peers;
    for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(port);
        sendAll(fd, "<矿工:" + name + std::to_string(i) + "><总算力:1>{%pcid:EVIL" + std::to_string(i) + "!}\n");
        peers.push_back(fd);
    }
    while (!stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int fd : peers)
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

} // namespace

class TestHostilePeers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void farmOutlastsTheAttack_data();
    void farmOutlastsTheAttack();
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
                   QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--link-port"), QStringLiteral("0")},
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
          lastStat(monitor, QStringLiteral("lines")),
          lastStat(monitor, QStringLiteral("rigs")), lastStat(monitor, QStringLiteral("held_closes")));
    if (MeasuredBounds) {
        QVERIFY2(peak - before < MemoryBound, qPrintable(QStringLiteral("idle %1 KiB, peak %2 KiB")
                                                              .arg(before / 1024)
                                                              .arg(peak / 1024)));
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

QTEST_GUILESS_MAIN(TestHostilePeers)
#include "tst_hostilepeers.moc"
