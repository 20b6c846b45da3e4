/*
 * Runs a real update server on its link thread and plays the rigs against it over loopback
 * sockets, checking the exact bytes a rig gets and what the owner is told. A typical case starts a
 * Port, opens a turn with expect(), lets a Rig connect and send its request, and then reads the
 * lists that Port filled from the server's signals. Those reports cross from the link thread
 * through Qt's event queue, so a case either waits for one or calls settle() before it checks that
 * none came. The files served are made once in initTestCase() and shared by the cases.
 */
#include "tst_updateserver.h"

#include "base/iothread.h"
#include "support/openfiles.h"
#include "support/testfiles.h"
#include "update/updateport.h"
#include "update/updateserver.h"
#include "update/updatetexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <asio/post.hpp>

#include <sys/ioctl.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Long enough that no healthy rig comes near them, even on a loaded machine;
// a case shortens only the one it is about.
constexpr UpdateTimeouts Patient{30s, 30s, 30s};
// In milliseconds, and shorter than Patient's 30 s: a wait that hangs fails at 20 s, before a
// patient server timeout could close the connection and let the case pass for the wrong reason.
constexpr int WaitMs = 20'000;

// CP936 takes two bytes for each of the eight characters, so this is 16 bytes. They are spelled
// out so that the expected head does not rest on a text conversion at run time.
const QByteArray ServerCp936 = QByteArray::fromHex("e1b0c2f5bff3b9a4cec4bcfeb8fcd0c2"); // 岚迈矿工文件更新
const QByteArray ChineseNameCp936 = QByteArray::fromHex("bff3b9a4b3ccd0f2") + ".exe"; // 矿工程序.exe
// The same name as a rig asks for it: UTF-8, three bytes for each of the four characters, hence
// twelve %XX groups. The request is UTF-8 while the answering head is CP936.
const QByteArray ChineseNameInRequest = "%E7%9F%BF%E5%B7%A5%E7%A8%8B%E5%BA%8F.exe";

// Builds the whole expected head, closing blank line included, so its size plus the file's size is
// the number of bytes a rig has to wait for.
QByteArray headFor(const QByteArray& nameCp936, std::uint64_t size)
{
    return "HTTP/1.1 200 OK\r\nServer: " + ServerCp936 + "\r\nContent-Disposition: attachment; filename=\"" +
           nameCp936 + "\"\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
}

// Pastes the target in as it is, so a name outside ASCII has to come already escaped.
QByteArray request(const QByteArray& target)
{
    return "GET /" + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The newline ends the rig's answer; a case that wants an unfinished line chops off this last
// byte.
QByteArray storedLine(const QByteArray& sha256)
{
    return "%result:stored!%sha256:" + sha256 + "!\n";
}

QString refusal(const QString& why)
{
    return UpdateTexts::Refusal.arg(u"127.0.0.1"_s, why);
}

// A started update port on its own link thread, and what it reported.
struct Port {
    // Connects the recorders before the port can be started, so no report is missed. With the
    // server as context object the handlers run in the server's thread, which is the test's own,
    // so the lists need no lock.
    explicit Port(const UpdateTimeouts& timeouts = Patient) : server(io, timeouts)
    {
        QObject::connect(&server, &UpdateServer::downloadStarted, &server, [this](quint64 turn) {
            started << turn;
            order << u"started"_s;
        });
        QObject::connect(&server, &UpdateServer::downloadEnded, &server,
                         [this](quint64 turn, const DownloadResult& result) {
                             ended.push_back({turn, result});
                             order << u"ended"_s;
                         });
        QObject::connect(&server, &UpdateServer::note, &server,
                         [this](const QString& text) { notes << text; });
    }

    // Port 0 lets the system pick a free port, so the number has to be read from server.port()
    // after each start.
    bool start() { return server.start(0) == UpdateServer::StartFailure::None && server.port() != 0; }
    // Everything the link thread has done so far is on its way to this thread.
    void drainLinkThread()
    {
        // Posts a task behind the work already queued and blocks until it has run. The wait hands
        // out no Qt events, so reports already sent stay undelivered;
        // endedDownloadOfAClosedTurnStaysQuiet() depends on that.
        std::promise<void> done;
        asio::post(io.context(), [&done] { done.set_value(); });
        done.get_future().wait();
    }
    // ... and has reached it.
    void settle()
    {
        drainLinkThread();
        // Delivers the queued reports now. Without this, a check that nothing was reported could
        // pass merely because the report was still waiting in the queue.
        QCoreApplication::sendPostedEvents();
    }

    // Declared before the server, which is built on it; members are destroyed in reverse order, so
    // the server goes first.
    IoThread io;
    UpdateServer server;
    QList<quint64> started;
    std::vector<std::pair<quint64, DownloadResult>> ended;
    QStringList notes;
    // The two lists above cannot show which report came first, so the sequence is kept here.
    QStringList order;
};

// The rig's end of a download. Paused, it stops taking bytes from its socket
// once a little is buffered, like a rig that stopped reading.
struct Rig {
    Rig()
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { take(); });
    }

    void connectTo(quint16 port, const QHostAddress& address = QHostAddress::LocalHost)
    {
        socket.connectToHost(address, port);
    }
    // Can be called right after connectTo(): QTcpSocket buffers what is written while it is still
    // connecting and sends it once connected.
    void get(const QByteArray& target) { socket.write(request(target)); }
    void pause()
    {
        // The flag alone would not hold the server back, because QTcpSocket would go on buffering
        // the file in memory. With the 64 KiB limit the system's buffers fill up too, and TCP flow
        // control stops the sender.
        paused = true;
        socket.setReadBufferSize(64 * 1024);
    }
    // A limit of 0 means unlimited. take() is called by hand because bytes that are already
    // buffered may not raise readyRead again.
    void resume()
    {
        paused = false;
        socket.setReadBufferSize(0);
        take();
    }
    // Also gives up as soon as the connection closes, so a download cut short fails at once
    // instead of after the full wait. The second test tells the two endings apart: false means too
    // few bytes.
    bool waitFor(qsizetype bytes)
    {
        return QTest::qWaitFor([&] { return received.size() >= bytes || closed(); }, WaitMs) &&
               received.size() >= bytes;
    }
    // Collects what was still buffered when the connection closed, so that received is complete
    // for the checks that follow. A paused rig leaves those bytes where they are.
    bool waitForClose()
    {
        const bool gone = QTest::qWaitFor([&] { return closed(); }, WaitMs);
        if (!paused)
            take();
        return gone;
    }
    // Also true for a socket that has not been told to connect yet, so connectTo() has to come
    // before either wait.
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // Until the blank line has arrived this is everything received so far, which makes body()
    // empty rather than a piece of the head.
    QByteArray head() const
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        return end < 0 ? received : received.left(end + 4);
    }
    QByteArray body() const { return received.mid(head().size()); }

    void take()
    {
        if (paused)
            return;
        received += socket.readAll();
        // received counts the head as well, and one read can overshoot the mark: the rig hangs up
        // at the first read that reaches it, not at the exact byte.
        if (hangUpAt && received.size() >= *hangUpAt)
            socket.abort();
    }

    QTcpSocket socket;
    QByteArray received;
    bool paused = false;
    std::optional<qsizetype> hangUpAt;
};

// What the rig does once it has the whole file.
enum class Answer { Line, LineThenClose, Close, Nothing };
// The ways an owner can close a turn whose download has already ended.
enum class Closing { Stop, EndTurn, NextTurn };

} // namespace

// Lets the enums be used as test data columns. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Closing)
Q_DECLARE_METATYPE(DownloadOutcome)

void UpdateServerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Writes the bytes under the wanted name and takes the private copy from there. A failed write
    // gives null, which the QVERIFY below catches for all three files together.
    const auto taken = [this](const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        return writeBytes(path, bytes) ? UpdateFile::take(path, m_dir.path()).file : nullptr;
    };
    // 3 * 524288 + 13 = 1572877 bytes, so the last piece is a short one of 13 bytes. The loop
    // below fills the whole uninitialized array.
    m_plainBytes = QByteArray(3 * 512 * 1024 + 13, Qt::Uninitialized);
    // A fixed seed gives the same bytes in every run, and random content shows up a piece that is
    // repeated, lost or out of place.
    QRandomGenerator generator(4490);
    for (char& c : m_plainBytes)
        c = char(generator.bounded(256));
    m_plain = taken(u"agent_new.exe"_s, m_plainBytes);
    // This file and the small one are prefixes of m_plainBytes, so servedDownload() can check a
    // body against left(size) whichever file was served.
    m_chinese = taken(u"矿工程序.exe"_s, m_plainBytes.left(100'000));
    m_small = taken(u"rigagent"_s, m_plainBytes.left(3000));
    QVERIFY(m_plain && m_chinese && m_small);

    const QString bigPath = m_dir.filePath(u"big.exe"_s);
    QFile big(bigPath);
    // Growing the empty file by resize() makes 64 MiB that read as zeros, without building them in
    // memory; secondConnectionWhileServing() compares against zeros.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(64 * 1024 * 1024));
    big.close();
    m_big = UpdateFile::take(bigPath, m_dir.path()).file;
    QVERIFY(m_big);
}

void UpdateServerTest::servedDownload_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<DownloadOutcome>("outcome");
    QTest::addColumn<QString>("reason");

    const QByteArray ours = m_plain->sha256();
    QTest::newRow("same hash") << u"127.0.0.1"_s << false << Answer::Line << storedLine(ours)
                               << DownloadOutcome::Verified << QString();
    // The port must compare the hash without regard to case.
    QTest::newRow("same hash in capitals")
        << u"127.0.0.1"_s << false << Answer::Line << storedLine(ours.toUpper()) << DownloadOutcome::Verified
        << QString();
    // chopped(1) removes the newline, so here the end of the connection has to end the line.
    QTest::newRow("line without its end, then closed")
        << u"127.0.0.1"_s << false << Answer::LineThenClose << storedLine(ours).chopped(1)
        << DownloadOutcome::Verified << QString();
    // Well formed, 64 hex digits, but not this file's hash: it must count as a mismatch and not as
    // a missing hash.
    QTest::newRow("another hash") << u"127.0.0.1"_s << false << Answer::Line
                                  << storedLine(QByteArray(64, 'e')) << DownloadOutcome::Mismatch
                                  << QString();
    QTest::newRow("refused") << u"127.0.0.1"_s << false << Answer::Line
                             << "%result:refused!%reason:sha256 mismatch!\n"_ba << DownloadOutcome::Refused
                             << u"sha256 mismatch"_s;
    QTest::newRow("stored, no hash") << u"127.0.0.1"_s << false << Answer::Line << "%result:stored!\n"_ba
                                     << DownloadOutcome::Unverified << QString();
    // An orderly close after the whole file counts as delivered but unconfirmed, unlike the row
    // below, where the rig neither answers nor closes.
    QTest::newRow("closed without a line") << u"127.0.0.1"_s << false << Answer::Close << QByteArray()
                                           << DownloadOutcome::Unverified << QString();
    QTest::newRow("silent, kept open") << u"127.0.0.1"_s << false << Answer::Nothing << QByteArray()
                                       << DownloadOutcome::NoResult << QString();
    QTest::newRow("IPv6 rig") << u"::1"_s << false << Answer::Line << storedLine(ours)
                              << DownloadOutcome::Verified << QString();
    QTest::newRow("Chinese name") << u"127.0.0.1"_s << true << Answer::Line << storedLine(m_chinese->sha256())
                                  << DownloadOutcome::Verified << QString();
}

void UpdateServerTest::servedDownload()
{
    QFETCH(QString, address);
    QFETCH(bool, chinese);
    QFETCH(Answer, answer);
    QFETCH(QByteArray, line);
    QFETCH(DownloadOutcome, outcome);
    QFETCH(QString, reason);

    // A machine without IPv6 loopback cannot run this row, so a trial listen decides whether to
    // skip it.
    if (QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(address)))
            QSKIP("no IPv6 loopback here");
    }
    UpdateTimeouts timeouts = Patient;
    // The silent row ends by this timeout alone; with the patient 30 s it would outlast WaitMs.
    if (answer == Answer::Nothing)
        timeouts.result = 300ms;
    Port port(timeouts);
    QVERIFY(port.start());
    const auto& file = chinese ? m_chinese : m_plain;
    const quint64 turn = port.server.expect(address, file);
    QVERIFY(turn != 0);

    Rig rig;
    rig.connectTo(port.server.port(), QHostAddress(address));
    rig.get(chinese ? ChineseNameInRequest : "agent_new.exe"_ba);
    const QByteArray head = headFor(chinese ? ChineseNameCp936 : "agent_new.exe"_ba, file->size());
    QVERIFY(rig.waitFor(head.size() + qsizetype(file->size())));
    QCOMPARE(rig.head(), head);
    QCOMPARE(rig.body().size(), qsizetype(file->size()));
    QVERIFY(rig.body() == m_plainBytes.left(qsizetype(file->size())));
    // The report comes through the event queue and may arrive after the bytes do, hence a retrying
    // check.
    QTRY_COMPARE(port.started, QList<quint64>{turn});

    if (answer == Answer::Line || answer == Answer::LineThenClose)
        rig.socket.write(line);
    // disconnectFromHost() first sends what is still to be written, so a line queued just above
    // goes out before the close.
    if (answer == Answer::LineThenClose || answer == Answer::Close)
        rig.socket.disconnectFromHost();

    QTRY_COMPARE_WITH_TIMEOUT(port.ended.size(), std::size_t(1), WaitMs);
    QCOMPARE(port.ended[0].first, turn);
    QCOMPARE(port.ended[0].second.outcome, outcome);
    QCOMPARE(port.ended[0].second.reason, reason);
    // The count covers the file alone, without the head.
    QCOMPARE(port.ended[0].second.sent, file->size());
    QCOMPARE(port.order, (QStringList{u"started"_s, u"ended"_s}));
    QVERIFY(rig.waitForClose());
    QCOMPARE(rig.body().size(), qsizetype(file->size())); // nothing after the file
    QCOMPARE(port.notes, QStringList());
}

void UpdateServerTest::refusedWithoutAByte_data()
{
    QTest::addColumn<QString>("turnFor"); // empty: no turn
    QTest::addColumn<bool>("endTurn");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("requestMs");
    QTest::addColumn<QString>("why");

    const QByteArray good = request("agent_new.exe");
    // The rows that are not about silence keep the patient 30 s, longer than WaitMs, so their
    // refusal has to come from the request or the turn and cannot come from the clock.
    const int patient = int(Patient.request.count());
    QTest::newRow("no turn open") << QString() << false << good << patient << UpdateTexts::NoTurn;
    QTest::newRow("turn ended") << u"127.0.0.1"_s << true << good << patient << UpdateTexts::NoTurn;
    QTest::newRow("another rig's turn")
        << u"127.0.0.2"_s << false << good << patient << UpdateTexts::NotTheRig;
    QTest::newRow("IPv6 rig's turn") << u"::1"_s << false << good << patient << UpdateTexts::NotTheRig;
    QTest::newRow("another name") << u"127.0.0.1"_s << false << request("agent_old.exe") << patient
                                  << UpdateTexts::WrongName;
    QTest::newRow("name in another case")
        << u"127.0.0.1"_s << false << request("AGENT_NEW.EXE") << patient << UpdateTexts::WrongName;
    QTest::newRow("garbage") << u"127.0.0.1"_s << false << "hello\r\n\r\n"_ba << patient
                             << UpdateTexts::BadRequest;
    QTest::newRow("POST") << u"127.0.0.1"_s << false << "POST /agent_new.exe HTTP/1.1\r\n\r\n"_ba << patient
                          << UpdateTexts::BadRequest;
    // There is no blank line to end this head, so the port has to give up on its size: 16 KiB of
    // filler is already too much.
    QTest::newRow("head that never ends")
        << u"127.0.0.1"_s << false << "GET /agent_new.exe HTTP/1.1\r\nX: " + QByteArray(16 * 1024, 'x')
        << patient << UpdateTexts::BadRequest;
    // The note speaks in seconds: a timeout of 1000 ms must read as 1.
    QTest::newRow("silence") << u"127.0.0.1"_s << false << QByteArray() << 1000
                             << UpdateTexts::NoRequest.arg(1);
}

void UpdateServerTest::refusedWithoutAByte()
{
    QFETCH(QString, turnFor);
    QFETCH(bool, endTurn);
    QFETCH(QByteArray, sent);
    QFETCH(int, requestMs);
    QFETCH(QString, why);

    UpdateTimeouts timeouts = Patient;
    timeouts.request = std::chrono::milliseconds(requestMs);
    Port port(timeouts);
    QVERIFY(port.start());
    quint64 turn = 0;
    if (!turnFor.isEmpty()) {
        turn = port.server.expect(turnFor, m_plain);
        QVERIFY(turn != 0);
    }
    if (endTurn)
        port.server.endTurn();

    Rig rig;
    rig.connectTo(port.server.port());
    rig.socket.write(sent);
    QVERIFY(rig.waitForClose());
    // A refused rig gets no HTTP error, just a closed connection; the reason goes to the owner's
    // notes.
    QCOMPARE(rig.received, QByteArray());
    // Both empty checks below mean something only after every report has been delivered.
    port.settle();
    QCOMPARE(port.notes, QStringList{refusal(why)});
    QCOMPARE(port.started, QList<quint64>());
    QVERIFY(port.ended.empty());

    // A stray connection does not use up the rig's turn.
    if (turnFor == u"127.0.0.1" && !endTurn) {
        Rig right;
        right.connectTo(port.server.port());
        right.get("agent_new.exe");
        QVERIFY(right.waitFor(headFor("agent_new.exe", m_plain->size()).size() + qsizetype(m_plain->size())));
        QTRY_COMPARE(port.started, QList<quint64>{turn});
    }
}

void UpdateServerTest::secondConnectionWhileServing()
{
    Port port;
    QVERIFY(port.start());
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_big);
    Rig first;
    first.pause(); // the transfer stays under way
    first.connectTo(port.server.port());
    first.get("big.exe");
    // The second rig may connect only once the transfer has begun; earlier, it could take the turn
    // itself.
    QTRY_COMPARE(port.started, QList<quint64>{turn});

    Rig second;
    second.connectTo(port.server.port());
    second.get("big.exe");
    QVERIFY(second.waitForClose());
    QCOMPARE(second.received, QByteArray());
    port.settle();
    QCOMPARE(port.notes, QStringList{refusal(UpdateTexts::AlreadyServing)});

    first.resume();
    const QByteArray head = headFor("big.exe", m_big->size());
    QVERIFY(first.waitFor(head.size() + qsizetype(m_big->size())));
    QCOMPARE(first.head(), head);
    QVERIFY(first.body() == QByteArray(qsizetype(m_big->size()), '\0'));
    first.socket.write(storedLine(m_big->sha256()));
    QTRY_COMPARE_WITH_TIMEOUT(port.ended.size(), std::size_t(1), WaitMs);
    QCOMPARE(port.ended[0].first, turn);
    QCOMPARE(port.ended[0].second.outcome, DownloadOutcome::Verified);
    // Still a single start: the refused rig did not open a download of its own.
    QCOMPARE(port.started, QList<quint64>{turn});
}

void UpdateServerTest::connectionOutlivesItsTurn()
{
    // The batch gave up waiting for one rig and moved on to the next with
    // the same file: the first rig's late request must not take the next
    // rig's download.
    Port port;
    QVERIFY(port.start());
    QVERIFY(port.server.expect(u"127.0.0.1"_s, m_plain) != 0);
    Rig late;
    late.connectTo(port.server.port());
    QVERIFY(QTest::qWaitFor([&] { return late.socket.state() == QAbstractSocket::ConnectedState; }, WaitMs));
    // Lets the link thread work through what it has queued before the turn changes, with the late
    // rig connected but its request not yet sent.
    port.settle();
    const quint64 next = port.server.expect(u"127.0.0.2"_s, m_plain);
    QVERIFY(next != 0);
    late.get("agent_new.exe");
    QVERIFY(late.waitForClose());
    QCOMPARE(late.received, QByteArray());
    port.settle();
    // The file name fits the new turn, so the address alone gives the late rig away.
    QCOMPARE(port.notes, QStringList{refusal(UpdateTexts::NotTheRig)});
    QCOMPARE(port.started, QList<quint64>());

    Rig nextRig;
    // Binding sets the address the connection comes from, so this rig matches the turn for
    // 127.0.0.2. It has to happen before connectTo().
    QVERIFY(nextRig.socket.bind(QHostAddress(u"127.0.0.2"_s)));
    nextRig.connectTo(port.server.port());
    nextRig.get("agent_new.exe");
    QVERIFY(nextRig.waitFor(headFor("agent_new.exe", m_plain->size()).size() + qsizetype(m_plain->size())));
    nextRig.socket.write(storedLine(m_plain->sha256()));
    QTRY_COMPARE_WITH_TIMEOUT(port.ended.size(), std::size_t(1), WaitMs);
    QCOMPARE(port.ended[0].first, next);
    QCOMPARE(port.ended[0].second.outcome, DownloadOutcome::Verified);
}

void UpdateServerTest::endTurnCutsOffQuietly()
{
    // A batch that gives up on a rig (cancelled, waited too long) hears
    // nothing more of its download.
    Port port;
    QVERIFY(port.start());
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_big);
    Rig rig;
    rig.pause();
    rig.connectTo(port.server.port());
    rig.get("big.exe");
    QTRY_COMPARE(port.started, QList<quint64>{turn});

    // Comes before resume(): a rig that was reading again might finish the file first, and there
    // would be nothing left to cut off.
    port.server.endTurn();
    rig.resume();
    QVERIFY(rig.waitForClose());
    QVERIFY(rig.body().size() < qsizetype(m_big->size()));
    port.settle();
    QVERIFY(port.ended.empty());
    QCOMPARE(port.notes, QStringList());
}

void UpdateServerTest::endedDownloadOfAClosedTurnStaysQuiet_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::newRow("stop") << Closing::Stop;
    QTest::newRow("endTurn") << Closing::EndTurn;
    QTest::newRow("the next rig's turn") << Closing::NextTurn;
}

void UpdateServerTest::endedDownloadOfAClosedTurnStaysQuiet()
{
    // The download ended on the link thread just before the owner closed
    // its turn, and the news has not reached the owner yet: it is stale.
    QFETCH(Closing, closing);
    Port port;
    QVERIFY(port.start());
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_small);
    Rig rig;
    rig.connectTo(port.server.port());
    rig.get("rigagent");
    QVERIFY(rig.waitFor(headFor("rigagent", m_small->size()).size() + qsizetype(m_small->size())));
    QTRY_COMPARE(port.started, QList<quint64>{turn});

    rig.socket.write(storedLine(m_small->sha256()));
    // Pushes the line to the system now, since no event loop runs from here to the switch.
    rig.socket.flush();
    // Blocks without handing this thread's events out.
    QVERIFY(rig.socket.waitForDisconnected(WaitMs));
    // The end of the download is now queued for this thread but not delivered, which is the very
    // state the case needs.
    port.drainLinkThread();
    switch (closing) {
    case Closing::Stop:
        port.server.stop();
        break;
    case Closing::EndTurn:
        port.server.endTurn();
        break;
    case Closing::NextTurn:
        // A new turn for the same rig and file gets another number, so a stale report can be told
        // from one of the new turn.
        QVERIFY(port.server.expect(u"127.0.0.1"_s, m_small) != turn);
        break;
    }
    // Hands out the stale report, which must be dropped on its way to the owner.
    port.settle();
    QVERIFY(port.ended.empty());
}

void UpdateServerTest::slowReaderStalls()
{
    UpdateTimeouts timeouts = Patient;
    // Only the stall limit is shortened, so the download cannot end through one of the other two
    // timeouts.
    timeouts.stall = 500ms;
    Port port(timeouts);
    QVERIFY(port.start());
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_big);
    Rig rig;
    rig.pause();
    rig.connectTo(port.server.port());
    rig.get("big.exe");

    QTRY_COMPARE_WITH_TIMEOUT(port.ended.size(), std::size_t(1), WaitMs);
    QCOMPARE(port.ended[0].first, turn);
    QCOMPARE(port.ended[0].second.outcome, DownloadOutcome::Stalled);
    // What was sent is the little that the buffers on both ends could hold.
    QVERIFY(port.ended[0].second.sent < m_big->size());
    QCOMPARE(port.order, (QStringList{u"started"_s, u"ended"_s}));
    // Once it reads again, the rig finds the connection ended short.
    rig.resume();
    QVERIFY(rig.waitForClose());
    QVERIFY(rig.body().size() < qsizetype(m_big->size()));

    // The port goes on with the next rig.
    const quint64 next = port.server.expect(u"127.0.0.1"_s, m_small);
    QVERIFY(next != turn);
    Rig nextRig;
    nextRig.connectTo(port.server.port());
    nextRig.get("rigagent");
    QVERIFY(nextRig.waitFor(headFor("rigagent", m_small->size()).size() + qsizetype(m_small->size())));
    nextRig.socket.write(storedLine(m_small->sha256()));
    QTRY_COMPARE_WITH_TIMEOUT(port.ended.size(), std::size_t(2), WaitMs);
    QCOMPARE(port.ended[1].first, next);
    QCOMPARE(port.ended[1].second.outcome, DownloadOutcome::Verified);
}

void UpdateServerTest::readerHangsUpMidway()
{
    Port port;
    QVERIFY(port.start());
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_big);
    Rig rig;
    // 1 MiB of the 64 MiB file: late enough that data has flowed, early enough that much is still
    // unsent.
    rig.hangUpAt = 1024 * 1024;
    rig.connectTo(port.server.port());
    rig.get("big.exe");

    QTRY_COMPARE_WITH_TIMEOUT(port.ended.size(), std::size_t(1), WaitMs);
    QCOMPARE(port.ended[0].first, turn);
    QCOMPARE(port.ended[0].second.outcome, DownloadOutcome::Broken);
    QVERIFY(port.ended[0].second.sent > 0);
    QVERIFY(port.ended[0].second.sent < m_big->size());
}

void UpdateServerTest::rigClosesWithTheFileUnread()
{
    // A rig that refuses the head closes with the file still unread, after
    // the port has handed every byte of a small file to the system: not
    // delivered.
    Port port;
    QVERIFY(port.start());
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_small);
    const QByteArray head = headFor("rigagent", m_small->size());
    Rig rig;
    // Set directly instead of through pause(), because the read buffer must be exactly as large as
    // the head. Qt then takes the head and leaves the file's 3000 bytes in the system's receive
    // buffer.
    rig.paused = true;
    rig.socket.setReadBufferSize(head.size());
    rig.connectTo(port.server.port());
    rig.get("rigagent");
    QVERIFY(QTest::qWaitFor([&] { return rig.socket.bytesAvailable() >= head.size(); }, WaitMs));
    QCOMPARE(rig.socket.peek(head.size()), head);
    // Asks the system how many bytes wait in the socket, below Qt's own buffer. A failed call
    // gives -1, which keeps the wait going until it times out.
    const auto unread = [&] {
        int bytes = 0;
        return ::ioctl(int(rig.socket.socketDescriptor()), FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    QVERIFY(QTest::qWaitFor([&] { return unread() >= int(m_small->size()); }, WaitMs));
    // Closing a socket with unread data makes TCP reset the connection instead of ending it in
    // order. That is how the port can tell this from the orderly close that servedDownload()
    // expects to be Unverified.
    rig.socket.abort();

    QTRY_COMPARE_WITH_TIMEOUT(port.ended.size(), std::size_t(1), WaitMs);
    QCOMPARE(port.ended[0].first, turn);
    QCOMPARE(port.ended[0].second.outcome, DownloadOutcome::Broken);
}

void UpdateServerTest::portInUse_data()
{
    QTest::addColumn<QHostAddress>("held");
    QTest::newRow("all addresses") << QHostAddress(QHostAddress::Any);
    QTest::newRow("IPv4 only") << QHostAddress(QHostAddress::AnyIPv4);
    QTest::newRow("IPv4 loopback") << QHostAddress(QHostAddress::LocalHost);
}

void UpdateServerTest::portInUse()
{
    QFETCH(QHostAddress, held);
    QTcpServer other;
    // The other server takes a free port chosen by the system, and the update port is then asked
    // for the same number.
    QVERIFY(other.listen(held, 0));
    const quint16 number = other.serverPort();

    Port port;
    QString reason;
    QCOMPARE(port.server.start(number, &reason), UpdateServer::StartFailure::AddressInUse);
    QVERIFY(!reason.isEmpty());
    QVERIFY(!port.server.isListening());

    other.close();
    // The failed start must leave the same server object able to start once the port is free.
    QCOMPARE(port.server.start(number), UpdateServer::StartFailure::None);
    QCOMPARE(port.server.port(), number);
}

void UpdateServerTest::stopFreesThePortAtOnce()
{
    // The window closed mid-download and opened again.
    Port port;
    QVERIFY(port.start());
    const quint16 number = port.server.port();
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_big);
    Rig rig;
    rig.pause();
    rig.connectTo(number);
    rig.get("big.exe");
    QTRY_COMPARE(port.started, QList<quint64>{turn});

    port.server.stop();
    QVERIFY(!port.server.isListening());
    // A second server on the same link thread takes the number while the first object still exists
    // and the rig has not yet closed its end.
    UpdateServer again(port.io, Patient);
    QCOMPARE(again.start(number), UpdateServer::StartFailure::None);
    QCOMPARE(again.port(), number);

    rig.resume();
    QVERIFY(rig.waitForClose());
    QVERIFY(rig.body().size() < qsizetype(m_big->size()));
    port.settle();
    QVERIFY(port.ended.empty());
}

void UpdateServerTest::nothingIsInherited()
{
    // A program started while a download runs (the alarm sound's check) gets
    // neither the port, nor the rig's connection, nor the file being served.
    const QSet<QString> before = OpenFiles::inheritable();
    Port port;
    QVERIFY(port.start());
    const quint64 turn = port.server.expect(u"127.0.0.1"_s, m_big);
    Rig rig;
    rig.pause();
    rig.connectTo(port.server.port());
    rig.get("big.exe");
    QTRY_COMPARE(port.started, QList<quint64>{turn});
    // Both ends live in this process, so the rig's own socket is covered by this check too.
    const QSet<QString> added = OpenFiles::inheritable() - before;
    QVERIFY2(added.isEmpty(), qPrintable(QStringList(added.values()).join(u", ")));
}

void UpdateServerTest::refusalNotesAreCapped()
{
    Port port;
    QVERIFY(port.start());
    // Held by pointer because each Rig's readyRead handler keeps its address, which must not
    // change when the vector grows.
    std::vector<std::unique_ptr<Rig>> strangers;
    // Five more than the cap. These rigs send nothing: with no turn open the port must refuse them
    // without waiting for a request.
    for (int i = 0; i < UpdatePort::MaxRefusalNotes + 5; ++i) {
        strangers.push_back(std::make_unique<Rig>());
        strangers.back()->connectTo(port.server.port());
    }
    for (const auto& stranger : strangers)
        QVERIFY(stranger->waitForClose());
    port.settle();
    QStringList expected;
    for (int i = 0; i < UpdatePort::MaxRefusalNotes; ++i)
        expected << refusal(UpdateTexts::NoTurn);
    // One closing note stands for all five refusals over the cap.
    expected << UpdateTexts::RefusalsMuted;
    QCOMPARE(port.notes, expected);

    // Counted per listening period.
    port.server.stop();
    // Drops the first period's notes, so the single note expected below can come only from the new
    // one.
    port.notes.clear();
    QVERIFY(port.start());
    Rig late;
    late.connectTo(port.server.port());
    QVERIFY(late.waitForClose());
    port.settle();
    QCOMPARE(port.notes, QStringList{refusal(UpdateTexts::NoTurn)});
}
