#include "tst_linkserver.h"

#include "base/iothread.h"
#include "riglink/linkserver.h"
#include "riglink/linktexts.h"
#include "riglink/protocol.h"

#include <QDir>
#include <QHostAddress>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A started link server that records everything it hands over.
struct Link {
    Link()
    {
        QObject::connect(&server, &LinkServer::batchReady, &server, [this](const LinkBatch& batch) {
            QSet<ConnectionId> reported;
            for (const LinkEvent& e : batch) {
                if (e.kind == LinkEvent::Kind::Status) {
                    repeat = repeat || reported.contains(e.connection);
                    reported.insert(e.connection);
                }
                events.push_back(e);
            }
        });
        QObject::connect(&server, &LinkServer::note, &server, [this](const QString& t) { notes << t; });
    }
    ~Link() { server.stop(); }

    std::vector<LinkEvent> of(LinkEvent::Kind kind, ConnectionId connection = 0) const
    {
        std::vector<LinkEvent> out;
        for (const LinkEvent& e : events) {
            if (e.kind == kind && (connection == 0 || e.connection == connection))
                out.push_back(e);
        }
        return out;
    }
    // Everything one connection reported, merged in order.
    StatusReport reported(ConnectionId connection) const
    {
        StatusReport merged;
        for (const LinkEvent& e : of(LinkEvent::Kind::Status, connection))
            merged.merge(e.status);
        return merged;
    }
    // Connects a client and waits for its Connected event; 0 on failure.
    ConnectionId connectClient(QTcpSocket& client, const QHostAddress& address = QHostAddress::LocalHost)
    {
        const std::size_t before = of(LinkEvent::Kind::Connected).size();
        client.connectToHost(address, server.port());
        if (!QTest::qWaitFor([&] { return of(LinkEvent::Kind::Connected).size() > before; }, 5000))
            return 0;
        return of(LinkEvent::Kind::Connected).back().connection;
    }

    IoThread io;
    LinkServer server{io};
    std::vector<LinkEvent> events;
    QStringList notes;
    bool repeat = false; // a connection had two Status events in one batch
};

// Uses up this process's file descriptors but `spare`, by lowering the soft
// limit and filling every free number below it; undone on destruction.
class DescriptorsExhausted {
public:
    explicit DescriptorsExhausted(int spare)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (const QString& name : QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System))
            highest = std::max(highest, name.toInt());
        rlimit tight = m_saved;
        tight.rlim_cur = rlim_t(highest + 16);
        setrlimit(RLIMIT_NOFILE, &tight);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            m_fillers.push_back(fd);
        for (int i = 0; i < spare && !m_fillers.empty(); ++i) {
            ::close(m_fillers.back());
            m_fillers.pop_back();
        }
    }
    ~DescriptorsExhausted()
    {
        for (int fd : m_fillers)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_fillers;
};

constexpr int PieceBytes = 64 * 1024;

// Piece n of a long reply: its number over and over, so that order shows.
QByteArray piece(int n)
{
    return QByteArray::number(n).rightJustified(8, '0').repeated(PieceBytes / 8);
}

// Sends pieces to a client that reads nothing, until the link's queue stays
// full: the system's buffers are full and the rest waits in the link.
// Returns how many pieces the link took.
int sendUntilStalled(LinkServer& server, ConnectionId id)
{
    int sent = 0;
    const auto sendNext = [&] {
        if (!server.send(id, piece(sent)))
            return false;
        ++sent;
        return true;
    };
    // The bound only stops a link that never pushes back.
    while (sent < 1024 && (sendNext() || QTest::qWaitFor(sendNext, 500))) {
    }
    return sent;
}

QString valueOf(const std::optional<QString>& field)
{
    return field.value_or(u"(absent)"_s);
}

} // namespace

void LinkServerTest::linesArriveInBatches_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4, seen through the dual-stack socket") << u"127.0.0.1"_s;
    QTest::newRow("IPv6") << u"::1"_s;
}

void LinkServerTest::linesArriveInBatches()
{
    QFETCH(QString, address);
    Link link;
    QVERIFY(link.server.start(0));
    QVERIFY(link.server.port() != 0);
    QTcpSocket client;
    const ConnectionId id = link.connectClient(client, QHostAddress(address));
    if (id == 0 && QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol)
        QSKIP("no IPv6 loopback here");
    QVERIFY(id != 0);
    QCOMPARE(link.of(LinkEvent::Kind::Connected).back().peerIp, address);
    QCOMPARE(link.server.connectionCount(), 1);

    // Only lines that start with "<" are status lines, whatever tag-like text the others hold.
    client.write("<矿工:rig-01><总算力:1>\r\n<总算力:2><code:>\n%wallet:0xabc!%pool:a:1!\nhello\n"
                 "x<矿工:forged>{%pcid:X!}\n\n<矿工:rig-01>{%pcid:P1!}\n");
    QTRY_VERIFY(link.reported(id).has(StatusField::Pcid));
    QTRY_COMPARE(link.of(LinkEvent::Kind::Config, id).size(), std::size_t(1));
    const StatusReport status = link.reported(id);
    QCOMPARE(valueOf(status.value(StatusField::Miner)), u"rig-01"_s);
    QCOMPARE(valueOf(status.value(StatusField::Speed)), u"2"_s);
    QCOMPARE(valueOf(status.value(StatusField::Code)), QString());
    QCOMPARE(valueOf(status.value(StatusField::Pcid)), u"P1"_s);
    QCOMPARE(link.of(LinkEvent::Kind::Config, id).front().config,
             (QList<RecordItem>{{u"wallet"_s, u"0xabc"_s}, {u"pool"_s, u"a:1"_s}}));
    QVERIFY(!link.repeat);
    QCOMPARE(link.server.linesReceived(), quint64(7));
    QCOMPARE(link.server.noiseLines(), quint64(2));
    // One note per connection, however much noise it sends.
    QCOMPARE(link.notes, QStringList{LinkTexts::Unrecognised + address});

    client.disconnectFromHost();
    QTRY_COMPARE(link.of(LinkEvent::Kind::Disconnected, id).size(), std::size_t(1));
    QCOMPARE(link.of(LinkEvent::Kind::Disconnected, id).front().text, QString());
    QCOMPARE(link.server.connectionCount(), 0);
}

void LinkServerTest::fastRigsLinesMergeExactly()
{
    // Lines of a fast rig that later lines override are only told from noise,
    // not read in full: what arrives must be as if every line had been.
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client;
    const ConnectionId id = link.connectClient(client);
    QVERIFY(id);
    const auto full = [](int n) {
        return "<矿工:rig-01><总算力:" + QByteArray::number(n) + "><Shares:" + QByteArray::number(n) +
               "><Rejected:0><运行时间:1><矿池延时:2><GPU:GPU0[65℃]><币种:ETH><KH:A><code:>"
               "{%pcid:P!%version:" +
               QByteArray::number(n) + "!}\n";
    };
    QByteArray burst = "<币种:ETC>\n" + full(1) + "%wallet:w!\n<温度:70>\n" + full(2) + "hello\n";
    for (int n = 3; n < 200; ++n)
        burst += full(n);
    burst += "<矿工:x\n<总算力:999>\n\n";
    client.write(burst);
    QTRY_COMPARE(link.server.linesReceived(), quint64(206));
    QTRY_VERIFY(link.reported(id).has(StatusField::Speed));
    const StatusReport status = link.reported(id);
    QCOMPARE(valueOf(status.value(StatusField::Speed)), u"999"_s);
    QCOMPARE(valueOf(status.value(StatusField::Shares)), u"199"_s);
    QCOMPARE(valueOf(status.value(StatusField::Version)), u"199"_s);
    QCOMPARE(valueOf(status.value(StatusField::Coin)), u"ETH"_s);
    QCOMPARE(valueOf(status.value(StatusField::Miner)), u"rig-01"_s);
    // "<温度:70>", "hello" and the unclosed "<矿工:x".
    QCOMPARE(link.server.noiseLines(), quint64(3));
    // The configuration came after the first status line, and stays behind it.
    const auto at = [&](LinkEvent::Kind kind) {
        return std::find_if(link.events.begin(), link.events.end(),
                            [&](const LinkEvent& e) { return e.kind == kind && e.connection == id; });
    };
    QTRY_VERIFY(at(LinkEvent::Kind::Config) != link.events.end());
    QVERIFY(at(LinkEvent::Kind::Status) < at(LinkEvent::Kind::Config));
}

void LinkServerTest::burstArrivesWhole()
{
    // Far more than one read takes, lines cut at every read boundary; the
    // last line must not wait for bytes that never come.
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client;
    const ConnectionId id = link.connectClient(client);
    QVERIFY(id);
    const int count = 4000;
    QByteArray burst;
    for (int i = 1; i <= count; ++i)
        burst += "<矿工:rig-01><总算力:" + QByteArray::number(i) + "><GPU:" + QByteArray(250, 'g') + ">\n";
    client.write(burst);
    QTRY_COMPARE(valueOf(link.reported(id).value(StatusField::Speed)), QString::number(count));
    QCOMPARE(link.server.linesReceived(), quint64(count));
    QVERIFY(!link.repeat);
}

void LinkServerTest::linesBeforeHangUpArrive()
{
    // A rig that says its last and hangs up at once: more than one read's
    // worth of lines is still to be read when the link sees the hang-up.
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client;
    const ConnectionId id = link.connectClient(client);
    QVERIFY(id);
    const int count = 2000;
    QByteArray lastWords;
    for (int i = 1; i <= count; ++i)
        lastWords +=
            "<矿工:rig-01><总算力:" + QByteArray::number(i) + "><GPU:" + QByteArray(250, 'g') + ">\n";
    lastWords += "%wallet:0xabc!\n";
    client.write(lastWords);
    client.disconnectFromHost();
    QTRY_COMPARE(link.of(LinkEvent::Kind::Disconnected, id).size(), std::size_t(1));
    QCOMPARE(valueOf(link.reported(id).value(StatusField::Speed)), QString::number(count));
    QCOMPARE(link.of(LinkEvent::Kind::Config, id).size(), std::size_t(1));
    QCOMPARE(link.server.linesReceived(), quint64(count + 1));
    QCOMPARE(link.events.back().kind, LinkEvent::Kind::Disconnected);
}

void LinkServerTest::oversizedLineClosesOnlyThatConnection()
{
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket flooder, rig;
    const ConnectionId bad = link.connectClient(flooder);
    const ConnectionId good = link.connectClient(rig);
    QVERIFY(bad && good);

    flooder.write(QByteArray(LinkServer::MaxLineBytes + 2, 'x'));
    QTRY_COMPARE(flooder.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(link.of(LinkEvent::Kind::Disconnected, bad).size(), std::size_t(1));
    QCOMPARE(link.of(LinkEvent::Kind::Disconnected, bad).front().text,
             LinkTexts::LineTooLong + u"127.0.0.1"_s);
    QVERIFY(link.notes.contains(LinkTexts::LineTooLong + u"127.0.0.1"_s));

    rig.write("<矿工:rig-02>\n");
    QTRY_COMPARE(valueOf(link.reported(good).value(StatusField::Miner)), u"rig-02"_s);
    QCOMPARE(rig.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(link.server.connectionCount(), 1);
}

void LinkServerTest::busyOwnerGetsOneMergedBatch()
{
    // While the owner's thread has not applied a batch, the link merges what
    // comes into the next one: however long the owner takes, that batch holds
    // one status and one record per connection, and connections that came and
    // went meanwhile are not in it at all.
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client;
    const ConnectionId id = link.connectClient(client);
    QVERIFY(id);
    const auto waitWithoutEvents = [](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i)
            QThread::msleep(10);
        return done();
    };
    const LinkServer::Counters before = link.server.counters();
    const int rounds = 12;
    for (int n = 1; n <= rounds; ++n) {
        client.write("%wallet:w" + QByteArray::number(n) + "!%pool:p!\n<总算力:" + QByteArray::number(n) +
                     ">\n");
        QVERIFY(client.flush());
        QThread::msleep(LinkServer::BatchIntervalMs);
    }
    QVERIFY(waitWithoutEvents([&] { return link.server.counters().lines == before.lines + 2 * rounds; }));
    QCOMPARE(link.server.counters().batches, before.batches + 1); // handed over, not yet applied

    std::vector<std::unique_ptr<QTcpSocket>> churn(20);
    for (auto& peer : churn) {
        peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, link.server.port());
        QVERIFY(peer->waitForConnected(5000));
        peer->write("<矿工:passer-by>\n");
        QVERIFY(peer->flush());
        peer->abort();
    }
    QVERIFY(waitWithoutEvents([&] { return link.server.connectionCount() == 1; }));

    QTRY_COMPARE(valueOf(link.reported(id).value(StatusField::Speed)), QString::number(rounds));
    QTRY_COMPARE(link.of(LinkEvent::Kind::Config, id).back().config.front().second, u"w%1"_s.arg(rounds));
    QVERIFY(link.of(LinkEvent::Kind::Config, id).size() <= 2);
    QVERIFY(!link.repeat);
    QTest::qWait(4 * LinkServer::BatchIntervalMs);
    QCOMPARE(link.of(LinkEvent::Kind::Connected).size(), std::size_t(1));
    QVERIFY(link.of(LinkEvent::Kind::Disconnected).empty());
}

void LinkServerTest::sendAndClose()
{
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client;
    const ConnectionId id = link.connectClient(client);
    QVERIFY(id);

    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
    QVERIFY(link.server.send(id, encodeCommand(RigCommand::StartMining)));
    QVERIFY(link.server.send(id, encodeCommand(RigCommand::GetConfig)));
    QTRY_COMPARE(received, "<SD:4>\n<SD:3>\n"_ba);

    QVERIFY(!link.server.send(id + 1000, encodeCommand(RigCommand::StartMining)));
    // More than the output queue holds is refused whole, not cut.
    QVERIFY(!link.server.send(id, QByteArray(2 * 1024 * 1024, 'x')));

    link.server.close(id);
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(link.of(LinkEvent::Kind::Disconnected, id).size(), std::size_t(1));
    QCOMPARE(link.of(LinkEvent::Kind::Disconnected, id).front().text, LinkTexts::ClosedByMonitor);
    QVERIFY(!link.server.send(id, encodeCommand(RigCommand::StartMining)));
}

void LinkServerTest::longReplyReachesSlowReader()
{
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client;
    client.setReadBufferSize(PieceBytes); // takes nothing more until told
    const ConnectionId id = link.connectClient(client);
    QVERIFY(id);
    int sent = sendUntilStalled(link.server, id);
    QVERIFY(sent < 1024);

    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
    client.setReadBufferSize(0);
    received += client.readAll();
    // More behind what was held back must not overtake it.
    for (const int last = sent + 8; sent < last; ++sent)
        QVERIFY(QTest::qWaitFor([&] { return link.server.send(id, piece(sent)); }, 5000));
    QByteArray expected;
    for (int n = 0; n < sent; ++n)
        expected += piece(n);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), expected.size(), 20000);
    QVERIFY(received == expected);
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
    QVERIFY(link.of(LinkEvent::Kind::Disconnected).empty());
}

void LinkServerTest::readerGoneWhileBytesQueued()
{
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client, rig;
    client.setReadBufferSize(PieceBytes);
    const ConnectionId id = link.connectClient(client);
    const ConnectionId other = link.connectClient(rig);
    QVERIFY(id && other);
    QVERIFY(sendUntilStalled(link.server, id) < 1024);

    client.abort();
    QTRY_COMPARE(link.of(LinkEvent::Kind::Disconnected, id).size(), std::size_t(1));
    QCOMPARE(link.of(LinkEvent::Kind::Disconnected, id).front().text, QString());
    QVERIFY(!link.server.send(id, piece(0)));
    QCOMPARE(link.server.connectionCount(), 1);
    // The others go on as before.
    QByteArray received;
    QObject::connect(&rig, &QTcpSocket::readyRead, &rig, [&] { received += rig.readAll(); });
    QVERIFY(link.server.send(other, encodeCommand(RigCommand::GetConfig)));
    rig.write("<矿工:rig-02>\n");
    QTRY_COMPARE(received, "<SD:3>\n"_ba);
    QTRY_COMPARE(valueOf(link.reported(other).value(StatusField::Miner)), u"rig-02"_s);
}

void LinkServerTest::portInUseFailsThenStarts_data()
{
    QTest::addColumn<QHostAddress>("held");
    QTest::newRow("all addresses") << QHostAddress(QHostAddress::Any);
    QTest::newRow("IPv4 only") << QHostAddress(QHostAddress::AnyIPv4);
}

void LinkServerTest::portInUseFailsThenStarts()
{
    QFETCH(QHostAddress, held);
    QTcpServer other;
    QVERIFY(other.listen(held, 0));
    const quint16 port = other.serverPort();

    Link link;
    QString error;
    QVERIFY(!link.server.start(port, &error));
    QCOMPARE(link.server.lastStartFailure(), LinkServer::StartFailure::AddressInUse);
    QVERIFY(!error.isEmpty());
    QVERIFY(!link.server.isListening());

    other.close();
    QVERIFY(link.server.start(port, &error));
    QCOMPARE(link.server.lastStartFailure(), LinkServer::StartFailure::None);
    QCOMPARE(link.server.port(), port);
    QTcpSocket client;
    QVERIFY(link.connectClient(client));
}

void LinkServerTest::stopEndsEverything()
{
    Link link;
    QVERIFY(link.server.start(0));
    const quint16 port = link.server.port();
    QTcpSocket client;
    const ConnectionId id = link.connectClient(client);
    QVERIFY(id);
    client.write("<矿工:rig-01>\n");
    // Stop while the line may still be on its way.
    link.server.stop();
    QVERIFY(!link.server.isListening());
    QCOMPARE(link.server.connectionCount(), 0);
    QVERIFY(!link.server.send(id, encodeCommand(RigCommand::StartMining)));
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);

    const std::size_t before = link.events.size();
    QTcpSocket late;
    QSignalSpy refused(&late, &QTcpSocket::errorOccurred);
    late.connectToHost(QHostAddress::LocalHost, port);
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).value<QAbstractSocket::SocketError>(),
             QAbstractSocket::ConnectionRefusedError);
    QTest::qWait(4 * LinkServer::BatchIntervalMs);
    QCOMPARE(link.events.size(), before);

    // The port is free again at once, though the monitor closed connections on it.
    QVERIFY(link.server.start(port));
    QTcpSocket again;
    const ConnectionId next = link.connectClient(again);
    QVERIFY(next > id); // numbers are never reused
}

void LinkServerTest::acceptErrorKeepsListening()
{
    Link link;
    QVERIFY(link.server.start(0));
    QTcpSocket client;
    bool noted = false;
    {
        // Room for the client's socket, none for the server's end of it.
        DescriptorsExhausted exhausted(1);
        client.connectToHost(QHostAddress::LocalHost, link.server.port());
        noted = QTest::qWaitFor([&] { return link.notes.contains(LinkTexts::OutOfFiles); }, 5000);
        QTest::qWait(500); // a few more failed tries
    }
    QVERIFY(noted);
    QCOMPARE(link.notes.count(LinkTexts::OutOfFiles), 1);

    // The listener is still there: the waiting connection gets through.
    QTRY_COMPARE(link.of(LinkEvent::Kind::Connected).size(), std::size_t(1));
    client.write("<矿工:rig-01>\n");
    QTRY_COMPARE(
        valueOf(
            link.reported(link.of(LinkEvent::Kind::Connected).front().connection).value(StatusField::Miner)),
        u"rig-01"_s);
}

void LinkServerTest::unidentifiedConnectionsHaveBudgets_data()
{
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("perAddress");
    QTest::addColumn<QString>("said");
    // Three silent peers from 127.0.0.2 and one from 127.0.0.3 before the newcomer from 127.0.0.2.
    QTest::newRow("over the budget") << 4 << 100 << LinkTexts::UnidentifiedBudget.arg(4);
    QTest::newRow("over one address's cap")
        << 100 << 3 << LinkTexts::UnidentifiedPerAddress.arg(u"127.0.0.2"_s).arg(3);
}

void LinkServerTest::unidentifiedConnectionsHaveBudgets()
{
    QFETCH(int, budget);
    QFETCH(int, perAddress);
    QFETCH(QString, said);
    Link link;
    link.server.setPeerBudgets(budget, perAddress);
    QVERIFY(link.server.start(0));
    // A rig that said who it is is never closed for the budgets.
    QTcpSocket rig;
    rig.bind(QHostAddress(u"127.0.0.2"_s));
    const ConnectionId rigId = link.connectClient(rig);
    QVERIFY(rigId);
    rig.write("<矿工:rig-01><总算力:1>\n");
    QTRY_COMPARE(link.of(LinkEvent::Kind::Status, rigId).size(), std::size_t(1));

    std::vector<std::unique_ptr<QTcpSocket>> silent;
    std::vector<ConnectionId> ids;
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->bind(QHostAddress(QString::fromLatin1(from)));
        ids.push_back(link.connectClient(*silent.back()));
        QVERIFY(ids.back());
    }
    QVERIFY(link.notes.isEmpty());
    QTcpSocket newcomer;
    newcomer.bind(QHostAddress(u"127.0.0.2"_s));
    const ConnectionId newId = link.connectClient(newcomer);
    QVERIFY(newId);

    // The oldest silent one made room, and only it; said once.
    QTRY_COMPARE(silent.front()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(link.of(LinkEvent::Kind::Disconnected, ids.front()).size(), std::size_t(1));
    QTest::qWait(4 * LinkServer::BatchIntervalMs);
    for (ConnectionId id : {rigId, ids[1], ids[2], ids[3], newId})
        QVERIFY(link.of(LinkEvent::Kind::Disconnected, id).empty());
    QCOMPARE(link.notes, QStringList{said});
    QCOMPARE(link.server.counters().unidentifiedCloses, quint64(1));

    // Once the newcomer has said who it is, it no longer counts: the second
    // one after it closes the next oldest.
    newcomer.write("<矿工:rig-02><总算力:1>\n");
    QTRY_COMPARE(link.of(LinkEvent::Kind::Status, newId).size(), std::size_t(1));
    QTcpSocket more[2];
    for (QTcpSocket& socket : more) {
        socket.bind(QHostAddress(u"127.0.0.2"_s));
        QVERIFY(link.connectClient(socket));
    }
    QTRY_COMPARE(silent[1]->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(silent[2]->state(), QAbstractSocket::ConnectedState);
    QTest::qWait(4 * LinkServer::BatchIntervalMs);
    QVERIFY(link.of(LinkEvent::Kind::Disconnected, newId).empty());
    QCOMPARE(link.notes.size(), 1);
}
