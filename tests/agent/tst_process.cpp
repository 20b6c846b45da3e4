/*
 * Starts the rigagent program as a child process and plays the other ends of its connections on
 * loopback: a link that sends commands and collects lines, and an update port that serves a file.
 * The test thread's event loop feeds the sockets and the collected stderr, and it turns while a
 * QTRY macro waits, so a sent command shows no effect before the next wait. Tests that follow a
 * change of state take a mark in the collected lines before sending and judge what comes after it.
 * The expected tables of the two update tests cover the command, the stored files and the words on
 * stderr.
 */
#include "tst_agent.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Upper limit in milliseconds of each wait; a wait ends as soon as its condition holds, so the
// length costs time only on failure.
constexpr int WaitMs = 20000;
// Does not begin with the status tag, so statusFrom() passes over it.
const QString Connected = u"#connected"_s;

// The monitor's end of the link, as much as a test needs: every line received,
// with a marker where a new connection began.
class LinkPeer : public QObject {
public:
    LinkPeer()
    {
        // Port 0 lets the system pick a free port, which port() reads back for the agent's command
        // line.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The latest connection is the one that send() writes to and connected() asks
                // about; lines of an earlier socket still land in the same list.
                m_socket = socket;
                lines << Connected;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // Only whole lines are taken: a line cut between two reads stays in the socket
                    // until its newline comes. chopped(1) drops that newline.
                    while (socket->canReadLine())
                        lines << QString::fromUtf8(socket->readLine().chopped(1));
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    // Needs a connection, since m_socket is null before the first one; the tests wait for a status
    // line or a connection marker before they send.
    void send(const QString& line) { m_socket->write(line.toUtf8() + '\n'); }
    // Status lines from `from` on.
    QStringList statusFrom(qsizetype from) const
    {
        // The index counts in lines, markers and configuration records included, so lines.size()
        // taken before a send leaves out all that came earlier.
        QStringList out;
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(u"<矿工:"_s))
                out << lines[i];
        return out;
    }
    QString lastCode() const
    {
        const QStringList status = statusFrom(0);
        return status.isEmpty() ? u"<none>"_s : tagValue(status.last(), u"code"_s);
    }
    // Finds a state that came and went between two looks of a wait, such as a start code already
    // followed by an empty one.
    QStringList codesFrom(qsizetype from) const
    {
        QStringList out;
        for (const QString& line : statusFrom(from))
            out << tagValue(line, u"code"_s);
        return out;
    }

    QStringList lines;

private:
    QTcpServer m_server;
    // The server owns its sockets; the QPointer turns null if one is deleted, and connected() then
    // says false.
    QPointer<QTcpSocket> m_socket;
};

// The monitor's update port for one file: answers the request with the head
// and the body, then keeps the connection open and takes whatever the rig
// sends back until the rig closes it.
class UpdatePort : public QObject {
public:
    // The whole response is built once, with the true body size as Content-Length: a body of 5
    // bytes is announced as 5.
    UpdatePort(const QByteArray& name, const QByteArray& body)
        : m_response("HTTP/1.1 200 OK\r\nServer: x\r\nContent-Disposition: attachment; filename=\"" + name +
                     "\"\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { take(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // Bytes that came with the close are read first, so that answer is complete
                    // once closedByRig is true.
                    take(socket);
                    closedByRig = true;
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    int connections = 0;
    QByteArray request, answer; // answer: what came after the request
    bool closedByRig = false;

private:
    // Bytes up to the blank line that ends the request head go to request, later ones to answer.
    // The flag belongs to the port and not to a socket, so a second connection would get no
    // response; the tests expect one connection or none.
    void take(QTcpSocket* socket)
    {
        const QByteArray bytes = socket->readAll();
        if (m_responded) {
            answer += bytes;
            return;
        }
        request += bytes;
        if (request.endsWith("\r\n\r\n")) {
            m_responded = true;
            socket->write(m_response);
        }
    }

    QTcpServer m_server;
    QByteArray m_response;
    bool m_responded = false;
};

// RIGMON_BIN_DIR must name the folder of the built program. One rig with a short report interval
// keeps the waits brief. The extra options come last, and false means that the process did not
// start within the limit.
bool startAgent(QProcess& agent, quint16 port, const QString& updateDir, const QStringList& extra = {})
{
    agent.start(qEnvironmentVariable("RIGMON_BIN_DIR") + u"/rigagent"_s,
                QStringList{u"--port"_s, QString::number(port), u"--rigs"_s, u"1"_s, u"--interval"_s,
                            u"0.3"_s, u"--coins"_s, u"ETH"_s, u"--card"_s, u"A"_s, u"--update-dir"_s,
                            updateDir} +
                    extra);
    return agent.waitForStarted(WaitMs);
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    // Gives 64 lower-case hex digits, the form the expected result lines use even when the command
    // brought capitals.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Several reads long, so that hashing and the damage meet the body in pieces.
QByteArray updateBody()
{
    QByteArray body(200 * 1024 + 3, '\0');
    // The values repeat every 241 bytes, which no power-of-two block size divides evenly, so a
    // lost or swapped block changes the content. For i = 19 the byte is 247 % 241 = 6.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 13 % 241);
    return body;
}

// Folders are not listed, so an update that leaves only its empty folder behind counts as nothing
// stored; hidden files are, which brings leftovers to light. The order is the iterator's own,
// which does not matter while the tests expect one file at most.
QStringList filesUnder(const QString& path)
{
    QStringList out;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(path).relativeFilePath(it.next());
    return out;
}

} // namespace

// Each command moves the rig through the states a real agent reports, and
// stdout shows exactly the commands received.
void AgentTest::commandsDriveTheRig()
{
    QTemporaryDir dir;
    LinkPeer link;
    QProcess agent;
    QVERIFY(startAgent(agent, link.port(), dir.path()));
    QTRY_VERIFY_WITH_TIMEOUT(!link.statusFrom(0).isEmpty(), WaitMs);
    QCOMPARE(tagValue(link.statusFrom(0).first(), u"矿工"_s), u"rig0001"_s);
    // The agent begins with its miner running, which an empty code stands for.
    QCOMPARE(link.lastCode(), QString());

    link.send(u"<SD:5>"_s);
    QTRY_COMPARE_WITH_TIMEOUT(link.lastCode(), u"yjtzwk"_s, WaitMs);

    qsizetype mark = link.lines.size();
    link.send(u"<SD:4>"_s);
    // Both halves are needed: the start code must have come after the mark, and the last code must
    // be empty again, so the miner has gone through starting to running. The last code alone could
    // still be judged too early.
    QTRY_VERIFY_WITH_TIMEOUT(link.codesFrom(mark).contains(u"zzqd"_s) && link.lastCode().isEmpty(), WaitMs);

    mark = link.lines.size();
    link.send(u"<SD:3>"_s);
    // The answer is a configuration record and no status line, so it is looked for in all lines
    // after the mark, and exactly one is expected.
    QTRY_VERIFY_WITH_TIMEOUT(link.lines.mid(mark).filter(u"%miner:rig0001!%wallet:"_s).size() == 1, WaitMs);

    // A new configuration renames the rig and restarts its miner.
    const QString config = u"<SD:6>{%miner:矿机7!%Autoopen:0!}"_s;
    mark = link.lines.size();
    link.send(config);
    QTRY_VERIFY_WITH_TIMEOUT(link.codesFrom(mark).contains(u"zzqd"_s) && link.lastCode().isEmpty(), WaitMs);
    // Judged on the last status line, since earlier ones after the mark may still carry the old
    // name.
    QCOMPARE(tagValue(link.statusFrom(mark).last(), u"矿工"_s), u"矿机7"_s);

    const QString coinSwitch =
        u"<SD:7>{ %coin:ZEC!%pool:ZEC鱼池-cn!%wallet:t1abc!%ddig:0!%dcoin:!%weight:!%dwallet:!}"_s;
    mark = link.lines.size();
    link.send(coinSwitch);
    QTRY_VERIFY_WITH_TIMEOUT(link.codesFrom(mark).contains(u"zzqd"_s) && link.lastCode().isEmpty(), WaitMs);
    QCOMPARE(tagValue(link.statusFrom(mark).last(), u"币种"_s), u"ZEC"_s);

    // Nothing is waited for here; the trace of these four lines is the stdout list at the end,
    // which expects each of them word for word.
    for (const QString& noise : {u"hello <SD:x>"_s, u"<SD:9>"_s, u"<SD:8>"_s, u"<SD:6>"_s})
        link.send(noise);

    // The computer restarts: the connection closes, the rig comes back waiting
    // to start and, with Autoopen off, stays waiting until told to start.
    link.send(u"<SD:2>"_s);
    QTRY_VERIFY_WITH_TIMEOUT(link.lines.count(Connected) == 2, WaitMs);
    // The second marker is where the restarted rig's lines begin; the reports before the restart
    // are left out.
    mark = link.lines.lastIndexOf(Connected);
    QTRY_VERIFY_WITH_TIMEOUT(link.statusFrom(mark).size() >= 12, WaitMs);
    // A dozen reports with the same code show a lasting state and not a passing one. The expected
    // list takes its length from what has come, since there may be more than twelve. Autoopen was
    // set to 0 before the restart, so the setting has to outlive it.
    QCOMPARE(link.codesFrom(mark), QStringList(link.codesFrom(mark).size(), u"ddqd"_s));
    link.send(u"<SD:4>"_s);
    QTRY_COMPARE_WITH_TIMEOUT(link.lastCode(), QString(), WaitMs);
    QVERIFY(link.codesFrom(mark).contains(u"zzqd"_s));

    // terminate() asks and does not kill, so a normal exit with code 0 shows that the agent ends
    // by itself. Once it has finished, its stdout can be read to the end.
    agent.terminate();
    QVERIFY(agent.waitForFinished(WaitMs));
    QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
    QCOMPARE(agent.exitCode(), 0);
    const QStringList printed =
        QString::fromUtf8(agent.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Each printed line is the rig's name, a tab and the command as received. The configuration
    // command itself still stands under rig0001, the commands after it under the new name, also
    // after the restart.
    const QString before = u"rig0001\t"_s, after = u"矿机7\t"_s;
    QCOMPARE(printed, (QStringList{before + u"<SD:5>"_s, before + u"<SD:4>"_s, before + u"<SD:3>"_s,
                                   before + config, after + coinSwitch, after + u"hello <SD:x>"_s,
                                   after + u"<SD:9>"_s, after + u"<SD:8>"_s, after + u"<SD:6>"_s,
                                   after + u"<SD:2>"_s, after + u"<SD:4>"_s}));
}

void AgentTest::updateDownload_data()
{
    QTest::addColumn<QString>("file");        // as the command names it
    QTest::addColumn<QByteArray>("headName"); // as the head names it, CP936
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("length"); // Content-Length and the command's size
    QTest::addColumn<QString>("stored");

    QByteArray program(300 * 1024, '\0');
    for (qsizetype i = 0; i < program.size(); ++i)
        program[i] = char(i * 7 % 251);
    QTest::newRow("program") << u"agent_new.exe"_s << QByteArray("agent_new.exe") << program
                             << int(program.size()) << u"updates/rig0001/agent_new.exe"_s;
    // The command gives the name as UTF-8 text and the head gives it in CP936 bytes; the file must
    // end up under the readable name.
    QTest::newRow("CP936 name") << u"新程序.exe"_s << QByteArray::fromHex("d0c2b3ccd0f22e657865")
                                << QByteArray("hello") << 5 << u"updates/rig0001/新程序.exe"_s;
    // The command's name is plain, but the head's leads out of the rig's folder, and that is
    // enough to store nothing.
    QTest::newRow("name that climbs out")
        << u"evil.exe"_s << QByteArray("../../evil.exe") << QByteArray("hello") << 5 << QString();
    // Ten bytes are announced, four come, and then the server closes, so the body is incomplete
    // and nothing may be kept.
    QTest::newRow("transfer breaks off")
        << u"cut.exe"_s << QByteArray("cut.exe") << QByteArray("hell") << 10 << QString();
}

// The rig fetches the file named in the head from the update port, stores it
// under its own folder, or stores nothing; mining goes on meanwhile.
void AgentTest::updateDownload()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, headName);
    QFETCH(QByteArray, body);
    QFETCH(int, length);
    QFETCH(QString, stored);

    QTemporaryDir dir;
    LinkPeer link;
    QTcpServer files;
    QVERIFY(files.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    connect(&files, &QTcpServer::newConnection, &files, [&] {
        QTcpSocket* socket = files.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            request += socket->readAll();
            if (!request.endsWith("\r\n\r\n"))
                return;
            // The announced length is the row's and not the body's size, which is how the broken
            // transfer is made.
            socket->write("HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"" + headName +
                          "\"\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n" + body);
            // Closes only after the pending bytes are written, so the rig gets the whole response
            // before the end of the connection.
            socket->disconnectFromHost();
        });
    });
    QProcess agent;
    QByteArray errors;
    // Each read hands out only what is new, so the pieces are gathered for the checks below.
    connect(&agent, &QProcess::readyReadStandardError, &agent,
            [&] { errors += agent.readAllStandardError(); });
    QVERIFY(startAgent(agent, link.port(), dir.filePath(u"updates"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(link.connected() && !link.statusFrom(0).isEmpty(), WaitMs);

    link.send(u"<SD:0>{%file:%1!%size:%2!%port:%3!}"_s.arg(file).arg(length).arg(files.serverPort()));
    // Success and failure both print "update", so the wait ends on either and a wrong outcome
    // fails below with the printed text.
    QTRY_VERIFY_WITH_TIMEOUT(errors.contains("update"), WaitMs);
    // The request must match to the byte. The name is percent-encoded as UTF-8: 新程序.exe is asked
    // for as %E6%96%B0%E7%A8%8B%E5%BA%8F.exe.
    QCOMPARE(request, "GET /" + QUrl::toPercentEncoding(file) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QVERIFY2(errors.contains(stored.isEmpty() ? "update failed" : "update: stored"), errors.constData());

    // The whole temporary folder is listed, not just updates: from updates/rig0001 the name
    // ../../evil.exe would land directly in it and show up here.
    const QStringList present = filesUnder(dir.path());
    QCOMPARE(present, stored.isEmpty() ? QStringList() : QStringList{stored});
    if (!stored.isEmpty()) {
        QFile saved(dir.filePath(stored));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);
    }

    // Two further reports with an empty code, still over the first connection, show that neither
    // the miner nor the link was disturbed.
    const qsizetype mark = link.lines.size();
    QTRY_VERIFY_WITH_TIMEOUT(link.statusFrom(mark).size() >= 2, WaitMs);
    QCOMPARE(link.lastCode(), QString());
    QCOMPARE(link.lines.count(Connected), 1);
    agent.terminate();
    QVERIFY(agent.waitForFinished(WaitMs));
}

void AgentTest::updateVerification_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("sha256Item"); // the command's last item, if any
    QTest::addColumn<QString>("blocker");       // a folder in the way, with a file in it
    QTest::addColumn<QByteArray>("stored");     // the file's bytes afterwards; null: no file
    QTest::addColumn<QByteArray>("result");     // start of the result line, or all of it; empty: none
    QTest::addColumn<QString>("note");          // on stderr; "update: refused" means no connection

    const QByteArray body = updateBody();
    QByteArray damaged = body;
    // Inverts the middle byte, index 102401 of 204803. The copy gives a well-formed sha256 that
    // does not match, and it is also what --update-damage is expected to store, so that option has
    // to change this same byte.
    damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);
    const QByteArray right = "%sha256:" + sha256Hex(body) + "!";
    const QByteArray wrong = "%sha256:" + sha256Hex(damaged) + "!";
    const auto storedLine = [](const QByteArray& bytes) {
        return "%result:stored!%sha256:" + sha256Hex(bytes) + "!\n";
    };
    const QByteArray mismatch = "%result:refused!%reason:sha256 mismatch!\n";
    // Null and not merely empty: as the stored column it says that no file is expected, which
    // isNull() asks for later.
    const QByteArray none;
    const QString stored = u"update: stored"_s, failed = u"update failed: "_s;
    const QString target = u"updates/rig0001/agent_new.exe"_s;

    QTest::newRow("right sha256") << QStringList() << right << QString() << body << storedLine(body)
                                  << stored;
    QTest::newRow("right sha256 in capitals") << QStringList() << "%sha256:" + sha256Hex(body).toUpper() + "!"
                                              << QString() << body << storedLine(body) << stored;
    QTest::newRow("wrong sha256") << QStringList() << wrong << QString() << none << mismatch
                                  << failed + u"sha256 mismatch"_s;
    QTest::newRow("no sha256, as older monitors")
        << QStringList() << QByteArray() << QString() << body << storedLine(body) << stored;
    // The file is kept although the sha256 is wrong, and the port gets no result line.
    QTest::newRow("older agent ignores the sha256")
        << QStringList{u"--update-unverified"_s} << wrong << QString() << body << none << stored;
    QTest::newRow("damaged on the way") << QStringList{u"--update-damage"_s} << right << QString() << none
                                        << mismatch << failed + u"sha256 mismatch"_s;
    // Without a sha256 the damaged bytes are stored, but the result line carries their own hash,
    // which differs from the hash of the body that was served.
    QTest::newRow("damaged, nothing to check against")
        << QStringList{u"--update-damage"_s} << QByteArray() << QString() << damaged << storedLine(damaged)
        << stored;
    // The two folder rows fail at different steps: a taken final name stops the rename, a taken
    // .part name stops the writing. Only the start of the result is given, as the reason goes on
    // after the colon.
    QTest::newRow("a folder holds the name")
        << QStringList() << right << target << none << QByteArray("%result:refused!%reason:cannot rename: ")
        << failed + u"cannot rename"_s;
    QTest::newRow("a folder holds the .part name")
        << QStringList() << right << target + u".part"_s << none
        << QByteArray("%result:refused!%reason:cannot write: ") << failed + u"cannot write"_s;
    QTest::newRow("sha256 one digit short") << QStringList() << "%sha256:" + sha256Hex(body).left(63) + "!"
                                            << QString() << none << none << u"update: refused, sha256"_s;
    // 63 digits and an x make the right length of 64, so this row is refused for its characters
    // and the row above for its length.
    QTest::newRow("sha256 not hex") << QStringList() << "%sha256:" + sha256Hex(body).left(63) + "x!"
                                    << QString() << none << none << u"update: refused, sha256"_s;
}

// With a sha256 in the command the rig stores only a body that matches it, and
// after the body tells the update port on the same connection what it did.
void AgentTest::updateVerification()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, sha256Item);
    QFETCH(QString, blocker);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, result);
    QFETCH(QString, note);

    QTemporaryDir dir;
    QStringList expectedFiles;
    if (!blocker.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkpath(blocker));
        // The file makes the folder non-empty, so it is no easy target for a rename, and since
        // filesUnder() lists only files it also shows that the folder is still there.
        QFile keep(dir.filePath(blocker + u"/keep"_s));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        expectedFiles << blocker + u"/keep"_s;
    }
    if (!stored.isNull())
        expectedFiles << u"updates/rig0001/agent_new.exe"_s;

    const QByteArray body = updateBody();
    UpdatePort files("agent_new.exe", body);
    LinkPeer link;
    QProcess agent;
    QByteArray errors;
    connect(&agent, &QProcess::readyReadStandardError, &agent,
            [&] { errors += agent.readAllStandardError(); });
    QVERIFY(startAgent(agent, link.port(), dir.filePath(u"updates"_s), options));
    QTRY_VERIFY_WITH_TIMEOUT(link.connected() && !link.statusFrom(0).isEmpty(), WaitMs);

    // The sha256 item has a % of its own and goes in last, so no later arg() looks at it. %file,
    // %size and %port are no place markers, because no digit follows the %.
    link.send(u"<SD:0>{%file:agent_new.exe!%size:%1!%port:%2!%3}"_s.arg(body.size())
                  .arg(files.port())
                  .arg(QString::fromLatin1(sha256Item)));
    if (note.startsWith(u"update: refused"_s)) {
        // The refusal is printed before any connection would be made.
        QTRY_VERIFY_WITH_TIMEOUT(errors.contains("update: refused"), WaitMs);
        QCOMPARE(files.connections, 0);
    } else {
        // The close and the stderr text travel separately and may come in either order, so both
        // are waited for.
        QTRY_VERIFY_WITH_TIMEOUT(files.closedByRig && errors.contains("update"), WaitMs);
        QCOMPARE(files.connections, 1);
    }
    QVERIFY2(errors.contains(note.toUtf8()), errors.constData());

    if (result.isEmpty()) {
        QCOMPARE(files.answer, QByteArray());
    } else {
        // One line of two items: a full expected line must come exactly, a
        // start must be followed by a reason only.
        QVERIFY2(files.answer.startsWith(result), files.answer.constData());
        QVERIFY2(files.answer.endsWith("!\n"), files.answer.constData());
        // "%result:refused!%reason:sha256 mismatch!" has two exclamation marks and one newline; a
        // reason with either character inside would break the line into more items or lines.
        QCOMPARE(files.answer.count('\n'), 1);
        QCOMPARE(files.answer.count('!'), 2);
    }

    QCOMPARE(filesUnder(dir.path()), expectedFiles);
    if (!stored.isNull()) {
        QFile saved(dir.filePath(u"updates/rig0001/agent_new.exe"_s));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == stored); // QCOMPARE would print 200 KiB
    }
    agent.terminate();
    QVERIFY(agent.waitForFinished(WaitMs));
}
