// The monitor and the simulated rigs as real processes on loopback: what an
// operator sees in the headless run log when rigs come, go and come back.
#include "processes.h"

#include "base/cp936.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {
const QString Online = QStringLiteral("上线");
const QString Lost = QStringLiteral("与监控器断开连接");
const QString Started = QStringLiteral("监控服务启动成功！");
const QString StartFailed = QStringLiteral("监控服务启动失败");
const QString AlreadyRunning = QStringLiteral("岚迈矿工监视器已运行，请不要重复运行！");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}
} // namespace

class TestMonitorProcesses : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rigsComeOnlineAndGoOffline();
    void restartedAgentFindsItsRecord();
    void portInUseGivesFailureText();
    void secondInstanceIsRefused();

private:
    TestProcess* startMonitor(const QStringList& extra = {});
    TestProcess* startAgent(const QString& prefix, int rigs);
    QString logFileText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    quint16 m_port = 0;
    QProcessEnvironment m_env;
    QList<TestProcess*> m_processes;
};

void TestMonitorProcesses::init()
{
    // A fresh program folder per case: its log file speaks of this case only.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_port = freePort();
    m_env = QProcessEnvironment::systemEnvironment();
    // One lock per case, so a case never meets the previous case's monitor.
    m_env.insert(QStringLiteral("RIGMON_INSTANCE_KEY"),
                 QStringLiteral("itest-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_port));
}

void TestMonitorProcesses::cleanup()
{
    qDeleteAll(m_processes);
    m_processes.clear();
}

TestProcess* TestMonitorProcesses::startMonitor(const QStringList& extra)
{
    auto* monitor = new TestProcess(QStringLiteral("rigmonitor"));
    m_processes << monitor;
    monitor->start(QStringList{QStringLiteral("--headless"), QStringLiteral("--data-dir"), m_dir->path(),
                               QStringLiteral("--link-port"), QString::number(m_port)} +
                       extra,
                   m_env);
    return monitor;
}

TestProcess* TestMonitorProcesses::startAgent(const QString& prefix, int rigs)
{
    auto* agent = new TestProcess(QStringLiteral("rigagent"));
    m_processes << agent;
    agent->start({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                  QString::number(m_port), QStringLiteral("--rigs"), QString::number(rigs),
                  QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--name-prefix"),
                  prefix});
    return agent;
}

QString TestMonitorProcesses::logFileText() const
{
    QFile file(m_dir->filePath(QStringLiteral("LanmaiMonitor.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Cp936::decode(file.readAll());
}

void TestMonitorProcesses::rigsComeOnlineAndGoOffline()
{
    TestProcess* monitor = startMonitor({QStringLiteral("--start")});
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(Started), 10000);

    TestProcess* farm = startAgent(QStringLiteral("farm"), 5);
    TestProcess* lone = startAgent(QStringLiteral("lone"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 6, 15000);

    // The killed agent's rig goes offline; the others stay.
    lone->kill();
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(Lost), 10000);
    QCOMPARE(monitor->countOut(Lost), 1);
    const QString lostLine = monitor->out().filter(Lost).first();
    QVERIFY2(lostLine.contains(QStringLiteral("lone")), qPrintable(lostLine));
    QTest::qWait(1500);
    QCOMPARE(monitor->countOut(Lost), 1);
    QCOMPARE(farm->process().state(), QProcess::Running);

    // Every run-log entry also went to the log file.
    QTRY_VERIFY(logFileText().contains(Lost));
}

void TestMonitorProcesses::restartedAgentFindsItsRecord()
{
    TestProcess* monitor = startMonitor({QStringLiteral("--start")});
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(Started), 10000);
    TestProcess* agent = startAgent(QStringLiteral("back"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 2, 15000);
    const QString firstRun = logFileText();
    QCOMPARE(firstRun.count(QStringLiteral("未找到历史记录")), 2);

    agent->kill();
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Lost), 2, 10000);
    startAgent(QStringLiteral("back"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 4, 15000);

    // The same two records took the new connections: no new record was made.
    QTRY_COMPARE(logFileText().count(QStringLiteral(",newID:")), 2);
    QCOMPARE(logFileText().count(QStringLiteral("未找到历史记录")), 2);
}

void TestMonitorProcesses::portInUseGivesFailureText()
{
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, m_port));

    TestProcess* monitor = startMonitor({QStringLiteral("--start")});
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(StartFailed), 10000);
    QVERIFY(!monitor->hasOut(Started));
    // The monitor stays up, so the operator can try again.
    QTest::qWait(500);
    QCOMPARE(monitor->process().state(), QProcess::Running);
}

void TestMonitorProcesses::secondInstanceIsRefused()
{
    TestProcess* first = startMonitor({QStringLiteral("--start")});
    QTRY_VERIFY_WITH_TIMEOUT(first->hasOut(Started), 10000);
    startAgent(QStringLiteral("keep"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(first->countOut(Online), 2, 15000);

    // A second start, even with another data folder, is refused.
    QTemporaryDir otherDir;
    auto* second = new TestProcess(QStringLiteral("rigmonitor"));
    m_processes << second;
    second->start({QStringLiteral("--headless"), QStringLiteral("--data-dir"), otherDir.path(),
                   QStringLiteral("--link-port"), QString::number(freePort())},
                  m_env);
    QVERIFY(second->process().waitForFinished(10000));
    QVERIFY(second->process().exitCode() != 0);
    QTRY_VERIFY(second->hasErr(AlreadyRunning));

    // The first keeps running with its rigs connected.
    QTest::qWait(1000);
    QCOMPARE(first->process().state(), QProcess::Running);
    QCOMPARE(first->countOut(Lost), 0);
}

QTEST_GUILESS_MAIN(TestMonitorProcesses)
#include "tst_monitorprocesses.moc"
