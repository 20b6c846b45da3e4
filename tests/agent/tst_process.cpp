#include "tst_agent.h"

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

constexpr int WaitMs = 20000;
const QString Connected = u"#connected"_s;

// The monitor's end of the link, as much as a test needs: every line received,
// with a marker where a new connection began.
class LinkPeer : public QObject {
public:
    LinkPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_socket = socket;
                lines << Connected;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    while (socket->canReadLine())
                        lines << QString::fromUtf8(socket->readLine().chopped(1));
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    void send(const QString& line) { m_socket->write(line.toUtf8() + '\n'); }
    // Status lines from `from` on.
    QStringList statusFrom(qsizetype from) const
    {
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
    QPointer<QTcpSocket> m_socket;
};

bool startAgent(QProcess& agent, quint16 port, const QString& updateDir)
{
    agent.start(qEnvironmentVariable("RIGMON_BIN_DIR") + u"/rigagent"_s,
                {u"--port"_s, QString::number(port), u"--rigs"_s, u"1"_s, u"--interval"_s, u"0.3"_s,
                 u"--coins"_s, u"ETH"_s, u"--card"_s, u"A"_s, u"--update-dir"_s, updateDir});
    return agent.waitForStarted(WaitMs);
}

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
    QCOMPARE(link.lastCode(), QString());

    link.send(u"<SD:5>"_s);
    QTRY_COMPARE_WITH_TIMEOUT(link.lastCode(), u"yjtzwk"_s, WaitMs);

    qsizetype mark = link.lines.size();
    link.send(u"<SD:4>"_s);
    QTRY_VERIFY_WITH_TIMEOUT(link.codesFrom(mark).contains(u"zzqd"_s) && link.lastCode().isEmpty(), WaitMs);

    mark = link.lines.size();
    link.send(u"<SD:3>"_s);
    QTRY_VERIFY_WITH_TIMEOUT(link.lines.mid(mark).filter(u"%miner:rig0001!%wallet:"_s).size() == 1, WaitMs);

    // A new configuration renames the rig and restarts its miner.
    const QString config = u"<SD:6>{%miner:矿机7!%Autoopen:0!}"_s;
    mark = link.lines.size();
    link.send(config);
    QTRY_VERIFY_WITH_TIMEOUT(link.codesFrom(mark).contains(u"zzqd"_s) && link.lastCode().isEmpty(), WaitMs);
    QCOMPARE(tagValue(link.statusFrom(mark).last(), u"矿工"_s), u"矿机7"_s);

    const QString coinSwitch =
        u"<SD:7>{ %coin:ZEC!%pool:ZEC鱼池-cn!%wallet:t1abc!%ddig:0!%dcoin:!%weight:!%dwallet:!}"_s;
    mark = link.lines.size();
    link.send(coinSwitch);
    QTRY_VERIFY_WITH_TIMEOUT(link.codesFrom(mark).contains(u"zzqd"_s) && link.lastCode().isEmpty(), WaitMs);
    QCOMPARE(tagValue(link.statusFrom(mark).last(), u"币种"_s), u"ZEC"_s);

    for (const QString& noise : {u"hello <SD:x>"_s, u"<SD:9>"_s, u"<SD:8>"_s, u"<SD:6>"_s})
        link.send(noise);

    // The computer restarts: the connection closes, the rig comes back waiting
    // to start and, with Autoopen off, stays waiting until told to start.
    link.send(u"<SD:2>"_s);
    QTRY_VERIFY_WITH_TIMEOUT(link.lines.count(Connected) == 2, WaitMs);
    mark = link.lines.lastIndexOf(Connected);
    QTRY_VERIFY_WITH_TIMEOUT(link.statusFrom(mark).size() >= 12, WaitMs);
    QCOMPARE(link.codesFrom(mark), QStringList(link.codesFrom(mark).size(), u"ddqd"_s));
    link.send(u"<SD:4>"_s);
    QTRY_COMPARE_WITH_TIMEOUT(link.lastCode(), QString(), WaitMs);
    QVERIFY(link.codesFrom(mark).contains(u"zzqd"_s));

    agent.terminate();
    QVERIFY(agent.waitForFinished(WaitMs));
    QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
    QCOMPARE(agent.exitCode(), 0);
    const QStringList printed =
        QString::fromUtf8(agent.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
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
    QTest::newRow("CP936 name") << u"新程序.exe"_s << QByteArray::fromHex("d0c2b3ccd0f22e657865")
                                << QByteArray("hello") << 5 << u"updates/rig0001/新程序.exe"_s;
    QTest::newRow("name that climbs out")
        << u"evil.exe"_s << QByteArray("../../evil.exe") << QByteArray("hello") << 5 << QString();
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
            socket->write("HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"" + headName +
                          "\"\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    });
    QProcess agent;
    QByteArray errors;
    connect(&agent, &QProcess::readyReadStandardError, &agent,
            [&] { errors += agent.readAllStandardError(); });
    QVERIFY(startAgent(agent, link.port(), dir.filePath(u"updates"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(link.connected() && !link.statusFrom(0).isEmpty(), WaitMs);

    link.send(u"<SD:0>{%file:%1!%size:%2!%port:%3!}"_s.arg(file).arg(length).arg(files.serverPort()));
    QTRY_VERIFY_WITH_TIMEOUT(errors.contains("update"), WaitMs);
    QCOMPARE(request, "GET /" + QUrl::toPercentEncoding(file) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QVERIFY2(errors.contains(stored.isEmpty() ? "update failed" : "update: stored"), errors.constData());

    const QStringList present = filesUnder(dir.path());
    QCOMPARE(present, stored.isEmpty() ? QStringList() : QStringList{stored});
    if (!stored.isEmpty()) {
        QFile saved(dir.filePath(stored));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);
    }

    const qsizetype mark = link.lines.size();
    QTRY_VERIFY_WITH_TIMEOUT(link.statusFrom(mark).size() >= 2, WaitMs);
    QCOMPARE(link.lastCode(), QString());
    QCOMPARE(link.lines.count(Connected), 1);
    agent.terminate();
    QVERIFY(agent.waitForFinished(WaitMs));
}
