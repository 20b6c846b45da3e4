// The history with real processes: a headless monitor records what rigagent
// rigs report, and `rigmonitor --history-export` prints it, also while that
// monitor runs, and prints a store the test filled itself.
#include "processes.h"

#include "history/historyeventtexts.h"
#include "history/historyexporttexts.h"
#include "history/historystore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What one export run printed.
struct Printed {
    // Stays -1 when the run did not finish, so a comparison with 0 or 1 fails.
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Local time with its offset, as the export writes every time.
const QRegularExpression LocalTime(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"_s);

} // namespace

// Each case works on its own data directory: the monitor or a HistoryStore fills it, and separate
// export processes read it back.
class TestHistoryProcesses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void monitorRecordsAndExportReadsBeside();
    void exportOfAFilledStore();

private:
    Printed exportHistory(const QStringList& args);
    QJsonArray exportJson(const QStringList& args);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    // Owned here and deleted in cleanup(), which also runs when a failed check leaves the case
    // early.
    QList<TestProcess*> m_processes;
};

void TestHistoryProcesses::initTestCase()
{
    const QString missing = TestProcess::missingPrograms({u"rigmonitor"_s, u"rigagent"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestHistoryProcesses::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_env = QProcessEnvironment::systemEnvironment();
    // The process id and this counter give each case a key of its own, also between test runs side
    // by side: the second case of process 4711 gets "history-4711-2".
    static int cases = 0;
    m_env.insert(u"RIGMON_INSTANCE_KEY"_s,
                 u"history-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++cases));
}

void TestHistoryProcesses::cleanup()
{
    // The destructor of TestProcess ends a running child, so none is left using the directory when
    // the next init() replaces it.
    qDeleteAll(m_processes);
    m_processes.clear();
}

Printed TestHistoryProcesses::exportHistory(const QStringList& args)
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(TestProcess::binDir() + u"/rigmonitor"_s,
                  QStringList{u"--data-dir"_s, m_dir->path(), u"--history-export"_s} + args);
    // False after 30 s, and also when the program could not be started.
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

// A failed run gives an empty array just as an export without rows does, so the polling callers
// simply ask again.
QJsonArray TestHistoryProcesses::exportJson(const QStringList& args)
{
    const Printed printed = exportHistory(args + QStringList{u"--format"_s, u"json"_s});
    if (printed.exitCode != 0)
        return {};
    return QJsonDocument::fromJson(printed.out).array();
}

// The recorder's intervals shortened to 2 s (RIGMON_HISTORY_SECONDS, for tests only).
void TestHistoryProcesses::monitorRecordsAndExportReadsBeside()
{
    m_env.insert(u"RIGMON_HISTORY_SECONDS"_s, u"2"_s);
    auto* monitor = new TestProcess(u"rigmonitor"_s);
    m_processes << monitor;
    monitor->start({u"--headless"_s, u"--start"_s, u"--data-dir"_s, m_dir->path(), u"--link-port"_s, u"0"_s,
                    u"--update-port"_s, u"0"_s},
                   m_env);
    const QString announced = u"监控服务端口："_s;
    QTRY_VERIFY_WITH_TIMEOUT(monitor->hasOut(announced), 10000);
    // Port 0 was asked for, so the real port is known only from this line: the number after the
    // announcement is cut out for the agent.
    const QString port = monitor->out().filter(announced).first().section(announced, 1).trimmed();
    auto* agent = new TestProcess(u"rigagent"_s);
    m_processes << agent;
    agent->start({u"--host"_s, u"127.0.0.1"_s, u"--port"_s, port, u"--rigs"_s, u"2"_s, u"--interval"_s,
                  u"1"_s, u"--name-prefix"_s, u"hist"_s});

    // The export runs beside the recording monitor: neither refuses the other.
    const auto farmOnline = [this] {
        for (const QJsonValue& row : exportJson({u"farm"_s, u"--since"_s, u"1h"_s})) {
            // The row with an empty coin is the one for the whole farm; rows that name a coin are
            // passed over.
            if (row[u"type"_s] == u"farm"_s && row[u"coin"_s] == QString() && row[u"online"_s].toInt() == 2)
                return true;
        }
        return false;
    };
    // Each try runs a whole export process, hence the long timeout.
    QTRY_VERIFY_WITH_TIMEOUT(farmOnline(), 60000);

    QJsonArray rig;
    // Leaves the last export in rig, so the checks below look at the same rows that met the
    // condition.
    const auto sampled = [&] {
        rig = exportJson({u"hist0001"_s, u"--since"_s, u"30m"_s});
        for (const QJsonValue& row : std::as_const(rig)) {
            if (row[u"type"_s] == u"sample"_s && row[u"hashrate"_s].toDouble() > 0 &&
                row[u"online_seconds"_s].toInt() > 0)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sampled(), 30000);
    QCOMPARE(rig.first()[u"name"_s].toString(), u"hist0001"_s);
    QVERIFY(rig.first()[u"identity"_s].toString().startsWith(u"pcid:"_s));
    QVERIFY2(LocalTime.match(rig.first()[u"time"_s].toString()).hasMatch(),
             qPrintable(rig.first()[u"time"_s].toString()));
    bool online = false;
    for (const QJsonValue& row : std::as_const(rig))
        online = online || (row[u"type"_s] == u"event"_s && row[u"event"_s] == u"online"_s);
    QVERIFY(online);

    // A stop ends the recording with one farm event for the rigs it took offline.
    monitor->terminate();
    // terminate() has waited for the monitor's exit, so this export also sees what was written
    // during the stop.
    const QJsonArray farm = exportJson({u"farm"_s});
    QVERIFY(!farm.isEmpty());
    QCOMPARE(farm.last()[u"event"_s].toString(), u"offline"_s);
    QCOMPARE(farm.last()[u"text"_s].toString(), HistoryEventTexts::ServiceStopped.arg(2));
}

// A store the test fills: two rigs with one name are both printed, each with
// its identity; an identity picks one rig; a name nobody has is an error.
void TestHistoryProcesses::exportOfAFilledStore()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Rounded down to five minutes, then one hour back: at 10:07:30 this is 09:05. The rows are
    // thus 60 to 65 minutes old, inside the 2h ranges below and outside the 30m one.
    const qint64 start = now / 300000 * 300000 - 3600000;
    {
        // The inner scope closes the store before the first export process reads the directory.
        HistoryStore store(m_dir->path());
        store.open();
        // Recording may start only some time after open() returns, so the test waits for it before
        // it hands over the batch.
        QTRY_VERIFY(store.isRecording());
        HistoryBatch batch;
        for (const QString& pcid : {u"A"_s, u"B"_s, u"C"_s}) {
            RigSample s;
            s.identity = u"pcid:"_s + pcid;
            // A and B share a name to test the lookup by name; the comma and quotes in C's name
            // force quoting in CSV.
            s.name = pcid == u"C"_s ? u"solo, \"one\""_s : u"twin"_s;
            s.startMs = start;
            s.coin = u"ETH"_s;
            s.unit = u"Mh/s"_s;
            s.hashrate = 30;
            s.tempMax = 70;
            s.tempMean = 65;
            s.gpuTemps = {60, 70};
            s.accepted = 12;
            s.onlineSeconds = 300;
            batch.samples.append(s);
            // One second after the sample's start, so that in time order each rig's event follows
            // its sample, which first() and last() below rely on.
            batch.events.append({start + 1000, s.identity, s.name, HistoryEventKind::Online, u"上线"_s});
        }
        // start is already a multiple of five minutes, so rounding to the minute leaves it
        // unchanged: the farm rows come one second before the events.
        batch.farm.append({start / 60000 * 60000, QString(), QString(), 0, 3, 1});
        batch.farm.append({start / 60000 * 60000, u"ETH"_s, u"Mh/s"_s, 90, 3, 0});
        store.record(batch);
        // Waits until the batch is written; otherwise the exports could run before the rows are
        // there.
        store.written().waitForFinished();
    }

    Printed twins = exportHistory({u"twin"_s, u"--since"_s, u"2h"_s});
    QCOMPARE(twins.exitCode, 0);
    const QStringList lines = QString::fromUtf8(twins.out).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.first().startsWith(u"time,type,step_seconds,identity,name,"_s));
    QCOMPARE(lines.size(), 1 + 4); // a sample and an event of each
    // Two lines for each identity, its sample and its event: rigs of one name are not merged.
    QCOMPARE(lines.filter(u",pcid:A,twin,"_s).size(), 2);
    QCOMPARE(lines.filter(u",pcid:B,twin,"_s).size(), 2);
    // Matches the neighbouring columns type, step_seconds and identity, which leaves out A's event
    // line.
    const QStringList sampleA = lines.filter(u",sample,300,pcid:A,"_s);
    QCOMPARE(sampleA.size(), 1);
    // The temperatures are joined with semicolons, so the list stays one CSV field.
    QVERIFY2(sampleA.first().contains(u",60;70,"_s), qPrintable(sampleA.first()));

    // By identity, and a name that must be quoted in CSV.
    const QJsonArray solo = exportJson({u"pcid:C"_s, u"--since"_s, u"2h"_s});
    // One sample and one event, as C alone has this identity.
    QCOMPARE(solo.size(), 2);
    QCOMPARE(solo.first()[u"name"_s].toString(), u"solo, \"one\""_s);
    QCOMPARE(solo.first()[u"gpu_temps"_s].toArray().size(), 2);
    QCOMPARE(solo.last()[u"event"_s].toString(), u"online"_s);
    const Printed soloCsv = exportHistory({u"pcid:C"_s, u"--since"_s, u"2h"_s});
    // The field is put in quotes and each inner quote doubled: solo, "one" becomes "solo,
    // ""one""".
    QVERIFY(QString::fromUtf8(soloCsv.out).contains(u",\"solo, \"\"one\"\"\","_s));

    // The farm: its rows and every rig's events.
    const QJsonArray farm = exportJson({u"farm"_s, u"--since"_s, u"2h"_s});
    // Two farm rows, the total and ETH, and three online events; the rigs' samples are not part of
    // this export.
    QCOMPARE(farm.size(), 2 + 3);
    QCOMPARE(farm.first()[u"type"_s].toString(), u"farm"_s);

    // Out of range, or nobody: nothing printed.
    QCOMPARE(exportJson({u"twin"_s, u"--since"_s, u"30m"_s}).size(), 0);
    const Printed nobody = exportHistory({u"nobody"_s});
    // An unknown name ends with code 1 and a message on stderr alone, unlike a known rig without
    // rows in the range.
    QCOMPARE(nobody.exitCode, 1);
    QVERIFY(nobody.out.isEmpty());
    QVERIFY2(nobody.err.contains(HistoryExportTexts::NoSuchRig.arg(u"nobody"_s)), qPrintable(nobody.err));
}

QTEST_GUILESS_MAIN(TestHistoryProcesses)
#include "tst_historyprocesses.moc"
