/*
 * Runs a CommandBatch against three rigagent processes connected to a MonitorService, and compares
 * three views of the outcome: the batch's result, the run log and what each agent printed. The
 * agents must all be mining before the middle one is killed, and the stop batch must come before
 * the start batch, which needs stopped rigs. What the registry knows changes while this thread's
 * event loop turns, so the test decides when it learns of the dead rig by choosing between
 * sleeping and the QTRY waits.
 */
#include "tst_batchagents.h"

#include "base/iothread.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/commandbatch.h"
#include "riglink/linkserver.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Limit for one wait, not for the whole test; a wait ends as soon as its condition holds.
constexpr int AgentTimeoutMs = 20000;

// One rigagent process simulating one rig; collects what it prints.
struct Agent {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray printed;
    QString miner;

    // Waiting after the kill lets the process end before its QProcess is destroyed. The middle
    // agent has already finished by then, and for it both calls do nothing.
    ~Agent()
    {
        process->kill();
        process->waitForFinished(AgentTimeoutMs);
    }
};

// Returns 0 when no record carries the name yet, so callers can poll with it until the rig has
// reported.
RigKey keyOfMiner(const RigRegistry& registry, const QString& miner)
{
    for (RigKey key : registry.keys()) {
        if (registry.find(key)->miner == miner)
            return key;
    }
    return 0;
}

// A key without a record counts as not being in the state, so a poll goes on instead of
// dereferencing null.
bool allInState(const RigRegistry& registry, const QList<RigKey>& keys, RigState state)
{
    for (RigKey key : keys) {
        const RigRecord* rig = registry.find(key);
        if (!rig || rig->state != state)
            return false;
    }
    return true;
}

QStringList logTexts(const RunLog& log)
{
    QStringList out;
    for (const RunLogEntry& e : log.entries())
        out << e.text;
    return out;
}

} // namespace

void BatchAgentsTest::deadRigFailsTheOthersObey()
{
    const QString agentPath = qEnvironmentVariable("RIGMON_BIN_DIR") + u"/rigagent"_s;
    QVERIFY2(QFileInfo(agentPath).isExecutable(), qPrintable(agentPath + u" has not been built"_s));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ManualClock clock(QDateTime::currentDateTime());
    Settings settings(dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s));
    RunLog log(clock);
    RecordingPrompter prompter;
    IoThread io;
    MonitorService service(settings, log, prompter, clock, io, 0);
    QVERIFY(service.start());
    RigRegistry& registry = service.registry();
    CommandBatch batch(registry, service.link(), log, prompter);

    // Created at its final size: the output handlers below keep a reference to their Agent, which
    // would dangle if the vector grew and moved its elements.
    std::vector<Agent> agents(3);
    const QStringList prefixes{u"ka"_s, u"kb"_s, u"kc"_s};
    for (int i = 0; i < 3; ++i) {
        Agent& agent = agents[i];
        agent.miner = prefixes[i] + u"0001"_s;
        QProcess* p = agent.process.get();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(p, &QProcess::readyReadStandardOutput, p,
                         [p, &agent] { agent.printed += p->readAllStandardOutput(); });
        p->start(agentPath,
                 {u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(service.port()), u"--rigs"_s,
                  u"1"_s, u"--interval"_s, u"0.5"_s, u"--name-prefix"_s, prefixes[i]});
        QVERIFY2(p->waitForStarted(AgentTimeoutMs), qPrintable(p->errorString()));
    }

    QTRY_COMPARE_WITH_TIMEOUT(registry.onlineCount(), 3, AgentTimeoutMs);
    QList<RigKey> keys;
    for (const Agent& agent : agents) {
        // Three online rigs need not have given their names yet, hence the wait for each name.
        // Collecting keys in agent order, not registry order, makes keys[1] the rig of agents[1].
        QTRY_VERIFY_WITH_TIMEOUT(keyOfMiner(registry, agent.miner) != 0, AgentTimeoutMs);
        keys << keyOfMiner(registry, agent.miner);
    }
    QTRY_VERIFY_WITH_TIMEOUT(allInState(registry, keys, RigState::Mining), AgentTimeoutMs);

    // The middle rig dies right before the batch. Wait until the link has lost
    // its connection, but let no event reach the registry, which still shows
    // the rig online: its send must fail on its own.
    agents[1].process->kill();
    QVERIFY(agents[1].process->waitForFinished(AgentTimeoutMs));
    const QDeadlineTimer deadline(AgentTimeoutMs);
    // Sleeping, unlike QTest::qWait, processes no events here, so the registry can't hear of the
    // loss; the check on online below proves it.
    while (service.link().connectionCount() > 2 && !deadline.hasExpired())
        QThread::msleep(5);
    QCOMPARE(service.link().connectionCount(), 2);
    QVERIFY(registry.find(keys[1])->online);

    log.add(u"stop batch"_s); // marks where the batch's entries begin
    const BatchResult stopped = batch.run(RigCommandKind::StopMining, keys);
    QCOMPARE(stopped.sent, (QList<RigKey>{keys[0], keys[2]}));
    QCOMPARE(stopped.failed, QList<RigKey>{keys[1]});
    QStringList entries = logTexts(log);
    // Takes the four entries after the marker: one for each of three rigs, then the summary. With
    // the marker at index 7 these are 8 to 11.
    entries = entries.mid(entries.lastIndexOf(u"stop batch"_s) + 1, 4);
    QCOMPARE(entries, (QStringList{u"ka0001，停止挖矿成功"_s, u"kb0001，停止挖矿失败"_s,
                                   u"kc0001，停止挖矿成功"_s, u"停止命令发送失败"_s}));
    // The log only shows that the send was accepted; the agent's own output shows that the command
    // arrived.
    QTRY_VERIFY_WITH_TIMEOUT(agents[0].printed.contains("ka0001\t<SD:5>\n"), AgentTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(agents[2].printed.contains("kc0001\t<SD:5>\n"), AgentTimeoutMs);

    // The live rigs report they stopped; the dead one is offline by now and
    // fails a start without anything being sent.
    QTRY_VERIFY_WITH_TIMEOUT(allInState(registry, {keys[0], keys[2]}, RigState::Stopped), AgentTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!registry.find(keys[1])->online, AgentTimeoutMs);
    log.add(u"start batch"_s);
    // A rig still shown as Mining would be refused here, not sent to, which is why the Stopped
    // state was awaited first.
    const BatchResult started = batch.run(RigCommandKind::StartMining, keys);
    QCOMPARE(started.sent, (QList<RigKey>{keys[0], keys[2]}));
    QCOMPARE(started.failed, QList<RigKey>{keys[1]});
    entries = logTexts(log);
    entries = entries.mid(entries.lastIndexOf(u"start batch"_s) + 1, 4);
    QCOMPARE(entries, (QStringList{u"ka0001，开始挖矿成功"_s, u"kb0001，开始挖矿失败"_s,
                                   u"kc0001，开始挖矿成功"_s, u"启动命令发送失败"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(agents[0].printed.contains("ka0001\t<SD:4>\n"), AgentTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(agents[2].printed.contains("kc0001\t<SD:4>\n"), AgentTimeoutMs);

    // Stops the service while the objects it was given still exist; the remaining agents are
    // killed later, when the vector goes out of scope.
    service.stop();
}
