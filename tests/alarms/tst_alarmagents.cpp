// The alarm rules over a running monitoring service, with rigagent processes
// that fall silent or drop off: what reaches the run log and the push sink.

#include "alarmfarm.h"

#include "alarms/alarmkind.h"
#include "base/iothread.h"
#include "riglink/commandbatch.h"
#include "riglink/monitorservice.h"
#include "support/agentfarm.h"
#include "support/recordingprompter.h"

#include <QTest>

using namespace Qt::StringLiterals;

class AlarmAgentsTest : public QObject {
    Q_OBJECT
private slots:
    void silentAndDroppedRigs();
};

namespace {

QStringList logTexts(const RunLog& log)
{
    QStringList texts;
    for (const RunLogEntry& e : log.entries())
        texts << e.text;
    return texts;
}

QList<AlarmNotice> pushedOf(const AlarmRecorder& recorder, AlarmKind kind)
{
    QList<AlarmNotice> found;
    for (const AlarmNotice& n : recorder.pushed)
        if (n.kind == kind)
            found << n;
    return found;
}

} // namespace

void AlarmAgentsTest::silentAndDroppedRigs()
{
    if (!AgentFarm::available())
        QSKIP("rigagent has not been built");

    AlarmFarm farm;
    RecordingPrompter prompter;
    IoThread io;
    MonitorService service(farm.settings, farm.log, prompter, farm.clock, io, 0);
    QVERIFY(service.start());
    AlarmRules rules(service.registry(), farm.settings, farm.clock, farm.log, &farm.recorder, &farm.recorder,
                     {});
    rules.setServiceRunning(true);

    AgentFarm agents;
    agents.start(service.port(), u"quiet"_s, 3, {u"--silent-after"_s, u"1"_s});
    agents.start(service.port(), u"gone"_s, 2, {u"--drop-after"_s, u"1"_s});
    const RigRegistry& registry = service.registry();
    QTRY_COMPARE_WITH_TIMEOUT(registry.size(), 5, AgentFarm::TimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(registry.onlineCount(), 3, AgentFarm::TimeoutMs);
    // The quiet rigs stopped with the dropped ones; a report still on its way lands now.
    QTest::qWait(1000);

    QStringList quiet, gone;
    for (const RigKey key : registry.keys()) {
        const RigRecord* rig = registry.find(key);
        (rig->online ? quiet : gone) << rig->displayName();
    }
    QCOMPARE(gone.size(), 2);

    // Three minutes on: the silence check and the outage check find them.
    farm.clock.advance(AlarmRules::LongOfflineSeconds + 1);
    service.checkSilence();
    rules.checkOutages();
    AlarmFarm::settle();

    const QList<AlarmNotice> silent = pushedOf(farm.recorder, AlarmKind::Silent);
    QCOMPARE(silent.size(), 1);
    QStringList named = silent.first().rig.split(u"、"_s);
    named.sort();
    quiet.sort();
    QCOMPARE(named, quiet);
    const QList<AlarmNotice> longOffline = pushedOf(farm.recorder, AlarmKind::LongOffline);
    QStringList offline;
    for (const AlarmNotice& n : longOffline)
        offline << n.rig;
    offline.sort();
    gone.sort();
    QCOMPARE(offline, gone);
    QCOMPARE(pushedOf(farm.recorder, AlarmKind::MonitorFault).size(), 1);

    // Every push has its line in the run log; the registry's own lines name each silent rig.
    const QStringList log = logTexts(farm.log);
    for (const AlarmNotice& n : farm.recorder.pushed)
        QCOMPARE(log.count(AlarmNotices::logLine(n)), 1);
    for (const QString& name : quiet)
        QVERIFY2(log.contains(u"矿工："_s + name + u"，已经超过三分钟没有数据更新"_s), qPrintable(name));

    // Nothing is told twice.
    const int pushes = farm.recorder.pushed.size();
    farm.clock.advance(AlarmRules::LongOfflineSeconds + 1);
    service.checkSilence();
    rules.checkOutages();
    AlarmFarm::settle();
    QCOMPARE(farm.recorder.pushed.size(), pushes);
}

QTEST_GUILESS_MAIN(AlarmAgentsTest)
#include "tst_alarmagents.moc"
