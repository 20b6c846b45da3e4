// The monitor and the simulated rigs as real processes on loopback: what an
// operator sees in the headless run log when rigs come, go and come back.
#include "processes.h"

#include "base/basetexts.h"
#include "base/cp936.h"
#include "base/programfiles.h"
#include "base/settings.h"
#include "console/consoletexts.h"
#include "metrics/metricstexts.h"
#include "profit/gpumodeldata.h"
#include "push/pushtexts.h"
#include "support/loopbackpushservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

#include <csignal>

namespace {
const QString Online = QStringLiteral("上线");
// A rig's online line is written once it has stayed one report interval (at
// the next silence check): well within this after it was started.
constexpr int OnlineLineMs = 30000;
const QString Lost = QStringLiteral("与监控器断开连接");
const QString Started = QStringLiteral("监控服务启动成功！");
const QString StartFailed = QStringLiteral("监控服务启动失败");
const QString AlreadyRunning = QStringLiteral("岚迈矿工监视器已运行，请不要重复运行！");

} // namespace

class TestMonitorProcesses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rigsComeOnlineAndGoOffline();
    void restartedAgentFindsItsRecord();
    void portInUseGivesFailureText();
    void secondInstanceIsRefused();
    void metricsEndpointServesTheFarm();
    void stopSignalEndsCleanly_data();
    void stopSignalEndsCleanly();
    void phoneAlarmFromTheRunningMonitor();
    void startSaysSettingsUnreadable();
    void startRemovesStaleCopies();

private:
    TestProcess* startMonitor(const QStringList& extra = {});
    TestProcess* startAgent(const QString& prefix, int rigs);
    quint16 linkPort();
    QString logFileText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    quint16 m_port = 0;
    QProcessEnvironment m_env;
    QList<TestProcess*> m_processes;
};

void TestMonitorProcesses::initTestCase()
{
    // Without the built programs every case would fail on its first wait, not saying why.
    const QString missing =
        TestProcess::missingPrograms({QStringLiteral("rigmonitor"), QStringLiteral("rigagent")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestMonitorProcesses::init()
{
    // A fresh program folder per case: its log file speaks of this case only.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The monitor picks a free port itself and names it; a port found free
    // here and released could be taken by another suite meanwhile.
    m_port = 0;
    m_env = QProcessEnvironment::systemEnvironment();
    // One lock per case, so a case never meets the previous case's monitor.
    static int cases = 0;
    m_env.insert(QStringLiteral("RIGMON_INSTANCE_KEY"),
                 QStringLiteral("itest-%1-%2").arg(QCoreApplication::applicationPid()).arg(++cases));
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

quint16 TestMonitorProcesses::linkPort()
{
    // The port the case's monitor announced in its run log.
    const QString announced = QStringLiteral("监控服务端口：");
    if (m_port == 0 && !m_processes.isEmpty() &&
        QTest::qWaitFor([&] { return m_processes.first()->hasOut(announced); }, 10000))
        m_port = quint16(m_processes.first()->out().filter(announced).first().section(announced, 1).toUInt());
    return m_port;
}

TestProcess* TestMonitorProcesses::startAgent(const QString& prefix, int rigs)
{
    const quint16 port = linkPort();
    auto* agent = new TestProcess(QStringLiteral("rigagent"));
    m_processes << agent;
    agent->start({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                  QString::number(port), QStringLiteral("--rigs"), QString::number(rigs),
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
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 6, OnlineLineMs);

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
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 2, OnlineLineMs);
    const QString firstRun = logFileText();
    QCOMPARE(firstRun.count(QStringLiteral("未找到历史记录")), 2);

    agent->kill();
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Lost), 2, 10000);
    startAgent(QStringLiteral("back"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 4, OnlineLineMs);

    // The same two records took the new connections: no new record was made.
    QTRY_COMPARE(logFileText().count(QStringLiteral(",newID:")), 2);
    QCOMPARE(logFileText().count(QStringLiteral("未找到历史记录")), 2);
}

void TestMonitorProcesses::portInUseGivesFailureText()
{
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    m_port = squatter.serverPort();

    TestProcess* monitor = startMonitor({QStringLiteral("--start")});
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(StartFailed), 10000);
    QVERIFY(!monitor->hasOut(Started));
    // The log file gives the reason in the operator's words, not the system's English.
    QTRY_VERIFY(logFileText().contains(QStringLiteral("端口 %1 已被其他程序占用").arg(m_port)));
    // The monitor stays up, so the operator can try again.
    QTest::qWait(500);
    QCOMPARE(monitor->process().state(), QProcess::Running);
}

void TestMonitorProcesses::stopSignalEndsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::newRow("systemd stops the service") << int(SIGTERM) << QStringLiteral("SIGTERM");
    QTest::newRow("Ctrl+C in a terminal") << int(SIGINT) << QStringLiteral("SIGINT");
}

void TestMonitorProcesses::stopSignalEndsCleanly()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    TestProcess* monitor = startMonitor({QStringLiteral("--start")});
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(Started), 10000);
    startAgent(QStringLiteral("sig"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 2, OnlineLineMs);

    QVERIFY(::kill(pid_t(monitor->process().processId()), signalNumber) == 0);
    QVERIFY(monitor->process().waitForFinished(10000));
    QCOMPARE(monitor->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor->process().exitCode(), 0);
    // The log file says why the monitor ended, like any other stop.
    QVERIFY(logFileText().contains(QStringLiteral("收到系统的停止请求（%1）").arg(name)));
}

void TestMonitorProcesses::secondInstanceIsRefused()
{
    TestProcess* first = startMonitor({QStringLiteral("--start")});
    QTRY_VERIFY_WITH_TIMEOUT(first->hasOut(Started), 10000);
    startAgent(QStringLiteral("keep"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(first->countOut(Online), 2, OnlineLineMs);

    // A second start, even with another data folder, is refused.
    QTemporaryDir otherDir;
    auto* second = new TestProcess(QStringLiteral("rigmonitor"));
    m_processes << second;
    second->start({QStringLiteral("--headless"), QStringLiteral("--data-dir"), otherDir.path(),
                   QStringLiteral("--link-port"), QStringLiteral("0")},
                  m_env);
    QVERIFY(second->process().waitForFinished(10000));
    QVERIFY(second->process().exitCode() != 0);
    QTRY_VERIFY(second->hasErr(AlreadyRunning));

    // The first keeps running with its rigs connected.
    QTest::qWait(1000);
    QCOMPARE(first->process().state(), QProcess::Running);
    QCOMPARE(first->countOut(Lost), 0);
}

void TestMonitorProcesses::metricsEndpointServesTheFarm()
{
    // One hashrate limit set, 告警温度 left at its default.
    {
        Settings settings(m_dir->filePath(QStringLiteral("config.ini")),
                          m_dir->filePath(QStringLiteral("install.ini")));
        settings.setValue(SettingKeys::AlarmHashrateMh, QStringLiteral("5"));
    }
    TestProcess* monitor =
        startMonitor({QStringLiteral("--start"), QStringLiteral("--metrics-port"), QStringLiteral("0")});
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(MetricsTexts::Listening), 10000);
    // The run log names the address it picked: "…地址：http://127.0.0.1:N/metrics".
    const QString announced = monitor->out().filter(MetricsTexts::Listening).first();
    const QUrl url(
        announced.mid(announced.indexOf(MetricsTexts::Listening) + MetricsTexts::Listening.size()));
    QVERIFY2(url.isValid() && url.port() > 0, qPrintable(announced));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));

    startAgent(QStringLiteral("met"), 3);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 3, OnlineLineMs);

    QNetworkAccessManager web;
    web.setProxy(QNetworkProxy::NoProxy);
    QByteArray contentType, body;
    const auto scrape = [&] {
        std::unique_ptr<QNetworkReply> reply(web.get(QNetworkRequest(url)));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !done.wait(10000))
            return false;
        contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        body = reply->readAll();
        return reply->error() == QNetworkReply::NoError;
    };
    // The rigs' first figures may take a report or two.
    const QRegularExpression ethTotal(
        QStringLiteral(R"(\nrigmonitor_coin_hashrate\{coin="ETH",unit="Mh/s"\} ([0-9.e+]+)\n)"));
    QTRY_VERIFY_WITH_TIMEOUT(scrape() && ethTotal.match(QString::fromUtf8(body)).captured(1).toDouble() > 0,
                             15000);
    QCOMPARE(contentType, QByteArray("text/plain; version=0.0.4; charset=utf-8"));
    QVERIFY2(body.contains("\nrigmonitor_rigs_online 3\n"), body.constData());
    for (const char* rig : {"met0001", "met0002", "met0003"})
        QVERIFY(body.contains(QByteArray("\nrigmonitor_rig_online{rig=\"") + rig + "\",ip=\"127.0.0.1\","));
    // What the running monitor says of itself: its service runs, and the
    // alarm limits its rules use now.
    QVERIFY(body.contains("\nrigmonitor_service_running 1\n"));
    QVERIFY(body.contains("\nrigmonitor_alarm_gpu_temperature_limit_celsius 85\n"));
    QVERIFY(body.contains("\nrigmonitor_alarm_gpu_hashrate_limit{unit=\"Mh/s\"} 5\n"));
    QVERIFY(!body.contains("\nrigmonitor_alarm_gpu_hashrate_limit{unit=\"H/s\"}"));

    // Anything but /metrics is not found.
    QUrl other = url;
    other.setPath(QStringLiteral("/"));
    std::unique_ptr<QNetworkReply> reply(web.get(QNetworkRequest(other)));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || done.wait(10000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

void TestMonitorProcesses::phoneAlarmFromTheRunningMonitor()
{
    const QString phone = QStringLiteral("13812345678");
    const QString openId = QStringLiteral("oX8k2-operator-of-this-farm");
    LoopbackPushService push;
    QVERIFY(push.start());
    push.bindPhone(phone, {{}, {}, openId});
    {
        Settings settings(m_dir->filePath(QStringLiteral("config.ini")),
                          m_dir->filePath(QStringLiteral("install.ini")));
        push.configure(settings);
        settings.setFlag(SettingKeys::WeChatRegistered, true);
        settings.setValue(SettingKeys::WeChatPhone, phone);
    }

    // The service's start associates the monitor with the operator's phone.
    TestProcess* monitor = startMonitor({QStringLiteral("--start")});
    QTRY_COMPARE_WITH_TIMEOUT(push.queries(LoopbackPushService::CountPath).size(), 1, 10000);
    QCOMPARE(push.queries(LoopbackPushService::LookupPath).size(), 1);

    // The farm's last rig drops off: the monitor fault reaches the phone.
    TestProcess* agent = startAgent(QStringLiteral("lone"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(monitor->countOut(Online), 1, OnlineLineMs);
    agent->kill();
    QTRY_COMPARE_WITH_TIMEOUT(push.templateMessages().size(), 1, 15000);
    const QJsonObject message = push.templateMessages().first();
    QCOMPARE(message[u"touser"].toString(), openId);
    QCOMPARE(message[u"data"].toObject()[u"first"].toObject()[u"value"].toString(),
             QStringLiteral("监控故障告警"));
    QTRY_VERIFY(monitor->hasOut(PushTexts::Sent));
    QTRY_VERIFY(logFileText().contains(PushTexts::Sent));
    for (const QString& secret : {openId, push.accessKey, push.currentToken()})
        QVERIFY2(!logFileText().contains(secret) && monitor->out().filter(secret).isEmpty(),
                 qPrintable(secret));
}

void TestMonitorProcesses::startSaysSettingsUnreadable()
{
    // config.ini is a folder: the run log says at start that it cannot be
    // read, why, and that the defaults are in use; the run goes on.
    QVERIFY(QDir().mkpath(m_dir->filePath(ProgramFiles::Config)));
    TestProcess* monitor = startMonitor({});
    const QString said = BaseTexts::SettingsUnreadableAtStart.section(u'%', 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(said), 10000);
    const QString line = monitor->out().filter(said).first();
    QVERIFY2(line.contains(BaseTexts::IsFolder) && line.contains(QStringLiteral("默认设置")),
             qPrintable(line));
    QVERIFY(logFileText().contains(said));
    QVERIFY(QFileInfo(m_dir->filePath(ProgramFiles::Config)).isDir());
}

void TestMonitorProcesses::startRemovesStaleCopies()
{
    // Copies that saves killed half way left behind, of every file the
    // monitor writes in its folder, go at start; other files stay.
    const QStringList stale{
        ProgramFiles::Config + QStringLiteral(".Ab12Cd"), ProgramFiles::PushCount + QStringLiteral(".x9Y8z7"),
        ProgramFiles::AlarmSound + QStringLiteral(".QQ11ww"),
        QFileInfo(GpuModelData::filePath(m_dir->path())).fileName() + QStringLiteral(".0a0B0c")};
    const QString kept = ProgramFiles::PushCount + QStringLiteral(".bak");
    for (const QString& name : stale + QStringList{kept}) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TestProcess* monitor = startMonitor({});
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(ConsoleTexts::HeadlessNotStarted), 10000);
    for (const QString& name : stale)
        QVERIFY2(!QFileInfo::exists(m_dir->filePath(name)), qPrintable(name));
    QVERIFY(QFileInfo::exists(m_dir->filePath(kept)));
}

QTEST_GUILESS_MAIN(TestMonitorProcesses)
#include "tst_monitorprocesses.moc"
