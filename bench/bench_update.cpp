// A batch update from an in-process monitor to rigagent rigs on loopback.
// This process is the monitor (its link thread serves the update port), so
// its resident memory is the monitor's. Three parts:
//   - one file to one rig: the transfer rate and how much the monitor grows;
//   - the same file to `rigs` rigs one after another: the rate per rig, the
//     batch's time and the growth over the whole batch;
//   - meanwhile (when `farm` > 0) a farm of rigs reporting every 10 s from a
//     second rigagent process: the link's report rate and the longest gap
//     between GUI-thread event-loop turns, during the batch and before it,
//     and whether every farm rig is still online after it.
// The rigs store the file in a folder under /dev/shm (a tmpfs, so that the
// rigs' disk is not what is measured); each stored file is deleted as its
// row ends.
// The GUI thread's turns are noted by a timer of `turn-ms`. At 1 ms the
// thread sleeps between turns; a 0 ms timer never lets it sleep, and on a
// 2-core machine it takes a core the transfer needs (the per-rig rates drop).
//
//   bench_update [MiB] [rigs] [farm] [turn-ms]   default 100 20 10000 1; rigagent beside this program

#include "base/clock.h"
#include "base/iothread.h"
#include "base/prompter.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/filelimit.h"
#include "riglink/linkserver.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"
#include "update/updatebatch.h"
#include "update/updateserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr int RssSampleMs = 20;

class PrintingPrompter final : public Prompter {
public:
    void inform(const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void warn(const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer) override
    {
        std::fprintf(stderr, "%s: %s (yes)\n", qPrintable(title), qPrintable(question));
        onAnswer(true);
    }
};

// A small file of /proc, read at once; empty when it cannot be read.
QByteArray procText(const QByteArray& path)
{
    char text[4096];
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    return n > 0 ? QByteArray(text, qsizetype(n)) : QByteArray();
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when missing.
long statusKiB(const char* field)
{
    const QByteArray text = procText("/proc/self/status");
    const QByteArray key = QByteArray("\n") + field + ':';
    const qsizetype at = text.indexOf(key);
    return at < 0 ? -1 : std::strtol(text.constData() + at + key.size(), nullptr, 10);
}

// What the scheduler counted for some threads, in ms: time on a core, and
// time ready to run but waiting for one.
struct SchedMs {
    double run = 0, wait = 0;
    SchedMs operator-(const SchedMs& other) const { return {run - other.run, wait - other.wait}; }
};

// The threads of process pid, only those named `name` when it is given.
SchedMs schedMs(qint64 pid, const QByteArray& name = {})
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    SchedMs ms;
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray task = QFile::encodeName(tasks + u'/' + tid);
        if (!name.isEmpty() && procText(task + "/comm").trimmed() != name)
            continue;
        const QList<QByteArray> fields = procText(task + "/schedstat").split(' ');
        ms.run += fields.value(0).toDouble() / 1e6;
        ms.wait += fields.value(1).toDouble() / 1e6;
    }
    return ms;
}

// Sets the kernel's high-water mark (VmHWM) back to the current RSS, so that
// it catches a peak the timer's samples fall between. False where the kernel
// does not allow it.
bool resetHighWaterMark()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return done;
}

// The peak of VmRSS, sampled on a timer of the GUI thread.
class RssWatch {
public:
    RssWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(RssSampleMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
    }
    // Takes the baseline now; returns it.
    long start()
    {
        m_base = m_peak = statusKiB("VmRSS");
        m_hwmValid = resetHighWaterMark();
        m_timer.start();
        return m_base;
    }
    void stop()
    {
        sample();
        m_timer.stop();
    }
    long base() const { return m_base; }
    double peakGrowthMiB() const { return double(m_peak - m_base) / 1024.0; }
    // The kernel's own peak over the same span, -1 when it could not be reset.
    double hwmGrowthMiB() const { return m_hwmValid ? double(statusKiB("VmHWM") - m_base) / 1024.0 : -1; }

private:
    void sample() { m_peak = std::max(m_peak, statusKiB("VmRSS")); }

    QTimer m_timer;
    long m_base = 0, m_peak = 0;
    bool m_hwmValid = false;
};

// The longest gap between turns of the GUI thread's event loop.
class TurnWatch {
public:
    explicit TurnWatch(int intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
    }
    void start()
    {
        m_longest = 0;
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
};

// Runs the event loop until done() or ms have passed; checks every 10 ms, so
// the loop sleeps in between.
bool waitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    if (!done()) {
        check.start();
        loop.exec();
    }
    return done();
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Incompressible bytes, written a MiB at a time so that the program never
// holds the file.
bool writeRandomFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator64 generator(20261216);
    std::vector<quint64> block(std::size_t(MiB) / sizeof(quint64));
    for (qint64 left = bytes; left > 0;) {
        generator.fillRange(block.data(), qsizetype(block.size()));
        const qint64 n = std::min<qint64>(left, qint64(MiB));
        if (file.write(reinterpret_cast<const char*>(block.data()), n) != n)
            return false;
        left -= n;
    }
    return file.flush();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Online rigs whose miner name starts with prefix, in name order.
QList<RigKey> rigsNamed(const RigRegistry& registry, const QString& prefix)
{
    QList<std::pair<QString, RigKey>> named;
    for (const RigKey key : registry.keys()) {
        const RigRecord* rig = registry.find(key);
        if (rig->online && rig->miner.startsWith(prefix))
            named.append({rig->miner, key});
    }
    std::sort(named.begin(), named.end());
    QList<RigKey> keys;
    for (const auto& [name, key] : named)
        keys.append(key);
    return keys;
}

struct BatchFigures {
    bool ok = false;                // every row verified and its stored file found
    std::vector<double> transferMs; // per rig: downloadStarted to downloadEnded
    std::vector<double> rowEndMs;   // per rig: from start() to the row's end
    double totalMs = 0;             // start() to the batch's end
    double rssGrowthMiB = 0, hwmGrowthMiB = 0;
    long rssBeforeKiB = 0;
    double reportsPerSecond = 0;
    double longestGapMs = 0;
    int wentOffline = 0;
    SchedMs link, agent; // the link thread's and the updating rigagent's
};

struct Bench {
    const UpdateContext& context;
    QString updateDir; // the rigs' --update-dir
    QString agentLog;  // what the updating rigs wrote on stderr
    QString sourcePath;
    qint64 agentPid = 0;        // the updating rigs' process
    TurnWatch* turns = nullptr; // set: measure the GUI thread's gaps during the batch
};

BatchFigures runBatch(Bench& bench, const QList<RigKey>& rigs)
{
    BatchFigures figures;
    RigRegistry& registry = bench.context.registry;
    UpdateBatch batch(bench.context, rigs);
    if (!batch.openPort())
        return figures;
    batch.chooseFile(bench.sourcePath);
    if (!waitFor([&] { return !batch.isReadingFile(); }, 120000) || !batch.file()) {
        std::fprintf(stderr, "the update file was not taken\n");
        return figures;
    }

    QElapsedTimer clock;
    qint64 startedNs = 0;
    figures.rowEndMs.assign(std::size_t(rigs.size()), -1);
    int stored = 0;
    bool verified = true;
    QObject::connect(&batch.server(), &UpdateServer::downloadStarted,
                     [&](quint64) { startedNs = clock.nsecsElapsed(); });
    QObject::connect(&batch.server(), &UpdateServer::downloadEnded, [&](quint64, const DownloadResult&) {
        figures.transferMs.push_back(double(clock.nsecsElapsed() - startedNs) / 1e6);
    });
    // Rows are reset when the batch starts; only an ended row counts.
    QObject::connect(&batch, &UpdateBatch::rowChanged, [&](int row) {
        const UpdateRow& r = batch.rows()[row];
        if (!r.ended || figures.rowEndMs[std::size_t(row)] >= 0)
            return;
        figures.rowEndMs[std::size_t(row)] = double(clock.nsecsElapsed()) / 1e6;
        if (!r.verified) {
            verified = false;
            std::fprintf(stderr, "%s: %s\n", qPrintable(r.miner), qPrintable(r.status));
        }
        // Deleted on a worker, so that freeing 100 MiB of tmpfs is not
        // counted as a stall of the GUI thread.
        const RigRecord* rig = registry.find(r.rig);
        const QString path =
            bench.updateDir + u'/' + (rig ? rig->miner : r.miner) + u'/' + batch.file()->name();
        if (QFile::exists(path)) {
            ++stored;
            QThreadPool::globalInstance()->start([path] { QFile::remove(path); });
        }
    });
    QObject::connect(&registry, &RigRegistry::rigOffline, &batch, [&] { ++figures.wentOffline; });

    RssWatch rss;
    const LinkServer::Counters before = bench.context.link.counters();
    QEventLoop loop;
    QObject::connect(&batch, &UpdateBatch::runningChanged, &loop, [&](bool running) {
        if (!running)
            loop.quit();
    });
    const SchedMs linkBefore = schedMs(QCoreApplication::applicationPid(), "riglink");
    const SchedMs agentBefore = schedMs(bench.agentPid);
    figures.rssBeforeKiB = rss.start();
    if (bench.turns)
        bench.turns->start();
    clock.start();
    batch.start();
    if (batch.isRunning())
        loop.exec();
    figures.totalMs = double(clock.nsecsElapsed()) / 1e6;
    if (bench.turns)
        figures.longestGapMs = bench.turns->stopMs();
    rss.stop();
    figures.link = schedMs(QCoreApplication::applicationPid(), "riglink") - linkBefore;
    figures.agent = schedMs(bench.agentPid) - agentBefore;
    const LinkServer::Counters after = bench.context.link.counters();
    figures.rssGrowthMiB = rss.peakGrowthMiB();
    figures.hwmGrowthMiB = rss.hwmGrowthMiB();
    figures.reportsPerSecond = double(after.reports - before.reports) / (figures.totalMs / 1e3);
    QThreadPool::globalInstance()->waitForDone();

    if (stored != rigs.size()) {
        std::fprintf(stderr, "%d of %lld rigs stored the file\n", stored,
                     static_cast<long long>(rigs.size()));
        verified = false;
    }
    if (!verified) {
        QFile log(bench.agentLog);
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "rigagent said:\n%s\n", log.readAll().right(4000).constData());
    }
    figures.ok = verified && figures.transferMs.size() == std::size_t(rigs.size());
    return figures;
}

void startAgent(QProcess& agent, quint16 port, const QString& prefix, int rigs, const QStringList& extra,
                const QString& stderrFile)
{
    agent.setStandardOutputFile(QProcess::nullDevice());
    // The rigs end with this program, however it ends.
    agent.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    agent.setStandardErrorFile(stderrFile.isEmpty() ? QProcess::nullDevice() : stderrFile);
    agent.start(QCoreApplication::applicationDirPath() + QStringLiteral("/rigagent"),
                QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                            QString::number(port), QStringLiteral("--rigs"), QString::number(rigs),
                            QStringLiteral("--interval"), QStringLiteral("10"),
                            QStringLiteral("--name-prefix"), prefix} +
                    extra);
}

void stopAgent(QProcess& agent)
{
    if (agent.state() == QProcess::NotRunning)
        return;
    agent.terminate();
    if (!agent.waitForFinished(10000))
        agent.kill();
}

// The bench's folder under /dev/shm, removed with everything in it.
class ShmFolder {
public:
    ShmFolder()
    {
        QByteArray pattern = "/dev/shm/bench_update-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = QString::fromLocal8Bit(pattern);
    }
    ~ShmFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

void printSched(const BatchFigures& figures)
{
    std::printf("  CPU from start() to the end:    %7.0f ms on the link thread, %.0f ms in rigagent\n",
                figures.link.run, figures.agent.run);
    std::printf("  waiting for a core meanwhile:   %7.0f ms the link thread, %.0f ms rigagent\n",
                figures.link.wait, figures.agent.wait);
}

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int rigs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int farm = argc > 3 ? std::max(0, std::atoi(argv[3])) : 10000;
    const int turnMs = argc > 4 ? std::max(0, std::atoi(argv[4])) : 1;
    const qint64 bytes = qint64(mib) * qint64(MiB);
    if (quint64(bytes) > UpdateFile::MaxBytes) {
        std::fprintf(stderr, "at most %llu MiB\n",
                     static_cast<unsigned long long>(UpdateFile::MaxBytes >> 20));
        return 2;
    }
    // 10,000 rig connections need more than the usual soft limit of 1024 files.
    raiseFileLimit();

    ShmFolder work;
    if (work.path().isEmpty()) {
        std::perror("/dev/shm");
        return 1;
    }
    // Interrupted, the run still takes its rigs and its files with it:
    // hundreds of MiB of tmpfs are memory. A closed pipe on stdout (`| head`)
    // only loses the rest of the output.
    QProcess updating, farmAgent;
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    QSocketNotifier interrupted(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, [&] {
        std::fprintf(stderr, "interrupted\n");
        stopAgent(farmAgent);
        stopAgent(updating);
        QDir(work.path()).removeRecursively();
        std::_Exit(130);
    });
    const QString sourcePath = work.path() + QStringLiteral("/agent_new.exe");
    if (!writeRandomFile(sourcePath, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(sourcePath));
        return 1;
    }

    SystemClock clock;
    Settings settings(work.path() + QStringLiteral("/config.ini"),
                      work.path() + QStringLiteral("/install.ini"));
    RunLog log(clock);
    PrintingPrompter prompter;
    IoThread io;
    MonitorService service(settings, log, prompter, clock, io, 0);
    if (!service.start())
        return 1;
    RigRegistry& registry = service.registry();
    // Port 0: a free port for each batch; the copy of the file goes beside the rest.
    const UpdateContext context{registry, service.link(), io, log, prompter, 0, work.path()};
    Bench bench{context, work.path() + QStringLiteral("/rigs"), work.path() + QStringLiteral("/rigagent.log"),
                sourcePath};

    const auto stopAgents = qScopeGuard([&] {
        stopAgent(farmAgent);
        stopAgent(updating);
    });
    startAgent(updating, service.port(), QStringLiteral("upd"), rigs,
               {QStringLiteral("--update-dir"), bench.updateDir}, bench.agentLog);
    if (!waitFor([&] { return rigsNamed(registry, QStringLiteral("upd")).size() == rigs; }, 60000)) {
        std::fprintf(stderr, "the %d updating rigs did not all come online\n", rigs);
        return 1;
    }
    const QList<RigKey> updatingRigs = rigsNamed(registry, QStringLiteral("upd"));
    bench.agentPid = updating.processId();

    std::printf("update of %d MiB (random bytes) from this process as the monitor to rigagent on loopback\n",
                mib);
    std::fflush(stdout);

    // One rig, nothing else on the link but the updating process's rigs.
    const BatchFigures one = runBatch(bench, {updatingRigs.first()});
    if (!one.ok) {
        std::fprintf(stderr, "the single download did not end verified\n");
        return 1;
    }
    std::printf("one rig:\n");
    std::printf("  download start to end:          %7.0f ms  %6.0f MiB/s\n", one.transferMs[0],
                mib / (one.transferMs[0] / 1e3));
    std::printf("  start() to the row's end:       %7.0f ms  %6.0f MiB/s\n", one.rowEndMs[0],
                mib / (one.rowEndMs[0] / 1e3));
    std::printf("  monitor RSS growth, peak:       %7.1f MiB (sampled every %d ms; kernel high-water mark "
                "%.1f MiB) over %.1f MiB before start()\n",
                one.rssGrowthMiB, RssSampleMs, one.hwmGrowthMiB, double(one.rssBeforeKiB) / 1024.0);
    printSched(one);
    std::fflush(stdout);

    // The farm: online before the batch, and a window of its ordinary reporting.
    int farmOnline = 0;
    if (farm > 0) {
        startAgent(farmAgent, service.port(), QStringLiteral("farm"), farm, {}, {});
        const auto online = [&] {
            return registry.onlineCount() >= rigs + farm;
        };
        if (!waitFor(online, 180000)) {
            std::fprintf(stderr, "only %d of %d farm rigs came online\n", registry.onlineCount() - rigs,
                         farm);
            return 1;
        }
        pause(2000); // the burst of first reports passes
    }
    TurnWatch turns(turnMs);
    const int windowMs = farm > 0 ? 10000 : 2000;
    const LinkServer::Counters idleBefore = service.link().counters();
    QElapsedTimer window;
    window.start();
    turns.start();
    pause(windowMs);
    const double idleGapMs = turns.stopMs();
    const double idleReports =
        double(service.link().counters().reports - idleBefore.reports) / (double(window.elapsed()) / 1e3);

    bench.turns = &turns;
    const BatchFigures batch = runBatch(bench, updatingRigs);
    if (farm > 0)
        farmOnline = int(rigsNamed(registry, QStringLiteral("farm")).size());
    if (!batch.ok) {
        std::fprintf(stderr, "the batch did not end with every rig verified\n");
        return 1;
    }
    std::vector<double> rates;
    for (const double ms : batch.transferMs)
        rates.push_back(mib / (ms / 1e3));
    std::printf("%d rigs one after another%s:\n", rigs,
                farm > 0 ? qPrintable(QStringLiteral(", %1 rigs online beside them").arg(farm)) : "");
    std::printf("  per-rig rate, download start to end: median %.0f MiB/s, min %.0f, max %.0f\n",
                median(rates), *std::min_element(rates.begin(), rates.end()),
                *std::max_element(rates.begin(), rates.end()));
    std::printf("  batch, start() to its end:      %7.0f ms  %6.0f MiB/s overall\n", batch.totalMs,
                double(mib) * rigs / (batch.totalMs / 1e3));
    std::printf("  monitor RSS growth, peak:       %7.1f MiB (kernel high-water mark %.1f MiB) over %.1f MiB "
                "before start()\n",
                batch.rssGrowthMiB, batch.hwmGrowthMiB, double(batch.rssBeforeKiB) / 1024.0);
    printSched(batch);
    std::printf("  link reports/s:                 %7.0f during the batch, %.0f in %d s before it\n",
                batch.reportsPerSecond, idleReports, windowMs / 1000);
    std::printf("  longest GUI-thread gap:         %7.2f ms during the batch, %.2f ms in %d s before it\n",
                batch.longestGapMs, idleGapMs, windowMs / 1000);
    if (farm > 0)
        std::printf("  farm rigs online after it:      %7d of %d (%d rigs went offline during the batch)\n",
                    farmOnline, farm, batch.wentOffline);
    std::fflush(stdout);
    service.stop();
    return farm > 0 && farmOnline != farm ? 1 : 0;
}
