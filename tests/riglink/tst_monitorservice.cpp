#include "tst_monitorservice.h"

#include "base/cp936.h"
#include "base/iothread.h"
#include "base/logfile.h"
#include "base/runlog.h"
#include "base/settingkeys.h"
#include "base/settings.h"
#include "riglink/linkserver.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"

#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Service {
    explicit Service(quint16 port = 0, qint64 logBytes = LogFile::Limits().maxBytes)
        : file(dir.filePath(u"LanmaiMonitor.log"_s), logBytes), service(settings, log, prompter, clock, io, port)
    {
        log.setLogFile(&file);
    }

    QStringList texts() const
    {
        QStringList out;
        for (const RunLogEntry& e : log.entries())
            out << e.text;
        return out;
    }
    QString logFileText() const
    {
        QFile f(file.path());
        return f.open(QIODevice::ReadOnly) ? Cp936::decode(f.readAll()) : QString();
    }
    // A rig agent's connection that has introduced itself.
    bool connectRig(QTcpSocket& socket, const QByteArray& report)
    {
        const int before = service.registry().onlineCount();
        socket.connectToHost(QHostAddress::LocalHost, service.port());
        socket.write(report);
        return QTest::qWaitFor([&] { return service.registry().onlineCount() > before; }, 5000);
    }

    QTemporaryDir dir;
    ManualClock clock;
    Settings settings{dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s)};
    LogFile file;
    RunLog log{clock};
    RecordingPrompter prompter;
    IoThread io;
    MonitorService service;
};

} // namespace

void MonitorServiceTest::startAndStopTexts()
{
    Service s;
    QSignalSpy running(&s.service, &MonitorService::runningChanged);
    QVERIFY(s.service.start());
    QVERIFY(s.service.isRunning());
    QVERIFY(s.service.port() != 0);
    QCOMPARE(s.texts(),
             (QStringList{u"监控服务启动成功！"_s, u"监控服务端口："_s + QString::number(s.service.port())}));
    QVERIFY(s.service.start()); // running already: nothing happens
    QCOMPARE(s.texts().size(), 2);

    s.prompter.queueAnswer(false);
    s.service.requestStop();
    QVERIFY(s.service.isRunning());
    QCOMPARE(s.prompter.messages().size(), 1);
    QCOMPARE(s.prompter.messages().at(0).kind, RecordingPrompter::Message::Kind::Ask);
    QCOMPARE(s.prompter.messages().at(0).title, u"关闭确认"_s);
    QCOMPARE(s.prompter.messages().at(0).text, u"确认关闭监控"_s);
    QCOMPARE(s.texts().size(), 2);

    s.prompter.queueAnswer(true);
    s.service.requestStop();
    QVERIFY(!s.service.isRunning());
    QVERIFY(!s.service.link().isListening());
    QCOMPARE(s.texts().last(), u"监控服务已被手动停止。"_s);
    QCOMPARE(running.count(), 2);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    QCOMPARE(running.at(1).at(0).toBool(), false);

    // Started again, the service listens where its rigs found it before, and
    // its own silence check runs only while it does.
    const quint16 first = quint16(s.texts().at(1).mid(u"监控服务端口："_s.size()).toUInt());
    auto* silenceCheck = s.service.findChild<QTimer*>(u"时钟_僵死检查"_s);
    QVERIFY(silenceCheck && !silenceCheck->isActive());
    QVERIFY(s.service.start());
    QCOMPARE(s.service.port(), first);
    QCOMPARE(silenceCheck->interval(), MonitorService::SilenceCheckMs);
    QVERIFY(silenceCheck->isActive());
}

void MonitorServiceTest::startFailureLeavesServiceStopped()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any, 0));
    const quint16 port = other.serverPort();
    Service s(port);
    QSignalSpy running(&s.service, &MonitorService::runningChanged);

    QVERIFY(!s.service.start());
    QVERIFY(!s.service.isRunning());
    QCOMPARE(s.texts(), QStringList{u"监控服务启动失败，重启监控程序再次尝试。"_s});
    QCOMPARE(running.count(), 0);
    // The file keeps the system's reason, for whoever looks into it later.
    QVERIFY(s.logFileText().contains(u"启动失败："_s));

    other.close();
    QVERIFY(s.service.start());
    QCOMPARE(s.texts().last(), u"监控服务启动成功！"_s);
    QCOMPARE(s.service.port(), port);
    QCOMPARE(s.texts().size(), 2); // a port of its own choosing: no port text
}

void MonitorServiceTest::rigsFlowIntoRegistryAndLog()
{
    Service s;
    QVERIFY(s.service.start());
    QTcpSocket a, b;
    QVERIFY(s.connectRig(a, "<矿工:rig-01><总算力:30><code:>{%pcid:PC1!}\n"));
    QVERIFY(s.connectRig(b, "<矿工:rig-02><总算力:30><code:>{%pcid:PC2!}\n"));
    QCOMPARE(s.service.registry().size(), 2);
    // A rig's lines are written once it has stayed one report interval.
    QVERIFY(!s.texts().contains(u"矿工：rig-01\r\n上线"_s));
    s.clock.advance(RigRegistry::ProvenSeconds);
    s.service.checkSilence();
    QVERIFY(s.texts().contains(u"矿工：rig-01\r\n上线"_s));
    QVERIFY(s.logFileText().contains(u"Up{ID:1}"_s)); // notes go to the file only
    QVERIFY(!s.texts().contains(u"Up{ID:1}"_s));

    a.disconnectFromHost();
    QTRY_VERIFY(s.texts().contains(u"rig-01\r\n与监控器断开连接"_s));
    QCOMPARE(s.service.registry().onlineCount(), 1);

    // Stopping takes every rig offline; their rows stay.
    s.service.stop();
    QCOMPARE(s.service.registry().onlineCount(), 0);
    QCOMPARE(s.service.registry().size(), 2);
    QTRY_COMPARE(b.state(), QAbstractSocket::UnconnectedState);
}

void MonitorServiceTest::silentRigIsDisconnected()
{
    Service s;
    QVERIFY(s.service.start());
    QTcpSocket rig;
    QVERIFY(s.connectRig(rig, "<矿工:rig-01><总算力:30><code:>{%pcid:PC1!}\n"));
    const RigKey key = s.service.registry().keys().at(0);

    s.clock.advance(RigRegistry::SilenceSeconds + 1);
    s.service.checkSilence();
    QVERIFY(s.texts().contains(u"矿工：rig-01，已经超过三分钟没有数据更新"_s));
    QCOMPARE(s.service.registry().onlineCount(), 0);
    // The socket is closed so that the agent connects anew, and it finds its row again.
    QTRY_COMPARE(rig.state(), QAbstractSocket::UnconnectedState);
    QTcpSocket again;
    QVERIFY(s.connectRig(again, "<矿工:rig-01><总算力:31><code:>{%pcid:PC1!}\n"));
    QCOMPARE(s.service.registry().keys(), std::vector<RigKey>{key});
}

void MonitorServiceTest::hardwareIdentitySetting()
{
    Service s;
    QVERIFY(!s.service.hardwareIdentity());
    s.service.setHardwareIdentity(true);
    QVERIFY(s.service.registry().hardwareIdentity());
    QCOMPARE(s.settings.value(SettingKeys::Diskless), u"真"_s);

    {
        // The next start of the program begins with it on.
        IoThread io;
        MonitorService next(s.settings, s.log, s.prompter, s.clock, io, 0);
        QVERIFY(next.hardwareIdentity());
        QVERIFY(next.registry().hardwareIdentity());
    }

    // A change made through the settings (the main window's check box) applies at once.
    s.settings.setFlag(SettingKeys::Diskless, false);
    QVERIFY(!s.service.hardwareIdentity());
    QVERIFY(!s.service.registry().hardwareIdentity());
}

void MonitorServiceTest::tagOnlyFloodKeepsTheLog()
{
    // Small files, so that a flood that is written line by line would rotate
    // the marker out of all six of them many times over.
    Service s(0, 32 * 1024);
    QVERIFY(s.service.start());
    const QString marker = u"洪水之前的标记"_s;
    s.log.add(marker);
    QTcpSocket rig;
    QVERIFY(s.connectRig(rig, "<矿工:rig-01><总算力:30><code:>{%pcid:PC1!}\n"));

    // Thousands of connections that send a tag and close, a hundred at a time.
    const int flood = 3000;
    const int batch = 100;
    for (int done = 0; done < flood; done += batch) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < batch; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, s.service.port());
            socket->write("<KH:A>\n");
            sockets.push_back(std::move(socket));
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(sockets.begin(), sockets.end(), [](const auto& socket) {
                    return socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0;
                });
            },
            20000));
        // Each has a row while it is open: the monitor has seen its line.
        QVERIFY(QTest::qWaitFor([&] { return s.service.registry().size() == 1 + batch; }, 20000));
        for (const auto& socket : sockets)
            socket->disconnectFromHost();
        QVERIFY(QTest::qWaitFor(
            [&] { return s.service.registry().invalidConnections() == quint64(done + batch); }, 20000));
    }
    QCOMPARE(s.service.registry().size(), 1);

    // A minute on, the silence check tells them in one line.
    s.clock.advance(61);
    s.service.checkSilence();
    const QString told = u"来自 127.0.0.1 的连接未报告矿机身份即断开：%1 个无效连接"_s.arg(flood);
    QVERIFY2(s.texts().contains(told), qPrintable(s.texts().join(u'\n')));
    QString files;
    for (const QString& suffix : {u""_s, u".1"_s, u".2"_s, u".3"_s, u".4"_s, u".5"_s}) {
        QFile f(s.file.path() + suffix);
        if (f.open(QIODevice::ReadOnly))
            files += Cp936::decode(f.readAll());
    }
    QVERIFY(files.contains(marker));
    QVERIFY(files.contains(told));
    QVERIFY(files.contains(u"矿工：rig-01 / 上线"_s));
}
