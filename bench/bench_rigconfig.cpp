// The settings window with a farm of rigagent rigs (offscreen): loading every
// rig's configuration into the grid, and checking and sending them all.
// Prints medians of several runs and the longest stall of the GUI thread.
//
//   bench_rigconfig [rigs] [runs]       default 1000 5; rigagent beside this program

#include "base/clock.h"
#include "base/iothread.h"
#include "base/prompter.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "rigconfig/configloader.h"
#include "rigconfig/configsend.h"
#include "rigconfig/rigsettingsmodel.h"
#include "rigconfig/rigsettingswindow.h"
#include "riglink/commandbatch.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every question is answered yes before ask() returns, so a triggered action runs through its
// checks without waiting for a user. Messages go to stderr, which leaves stdout to the results.
class YesPrompter final : public Prompter {
public:
    void inform(const QString&, const QString& text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void warn(const QString&, const QString& text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void ask(const QString&, const QString&, std::function<void(bool)> onAnswer) override { onAnswer(true); }
};

// The longest gap between turns of the GUI thread's event loop.
class StallWatch {
public:
    StallWatch()
    {
        // The interval is the floor of the measure: an unblocked loop still shows gaps of about 2
        // ms.
        m_timer.setInterval(2);
        // restart() returns the milliseconds since the previous tick and begins the next gap in
        // one step. With ticks at 2, 4 and 54 ms the gaps are 2, 2 and 50, so m_longest becomes
        // 50.
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_since.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    // A blocking call is counted only by the first tick after it, so the event loop must turn
    // again before stop() is called. Time since the last tick is not included.
    qint64 stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Waits without blocking the GUI thread, so timers, sockets and the agent's output are still
// handled here. The condition is tested before the deadline, so one met in the last slice still
// counts as success.
bool waitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double median(std::vector<double> v)
{
    // Sorts its own copy, so the caller's samples keep their order. An even count gives the upper
    // middle value: 10, 20, 30, 40 gives 30.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rigs = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    // At least one run is needed: the first load run creates the window that everything after it
    // uses.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    SystemClock clock;
    Settings settings(dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("install.ini")));
    RunLog log(clock);
    YesPrompter prompter;
    IoThread io;
    MonitorService service(settings, log, prompter, clock, io, 0);
    if (!service.start())
        return 1;
    CommandBatch batch(service.registry(), service.link(), log, prompter);

    QProcess agent;
    QByteArray printed;
    int configsReceived = 0;
    QObject::connect(&agent, &QProcess::readyReadStandardOutput, [&] {
        printed += agent.readAllStandardOutput();
        qsizetype at = 0;
        while ((at = printed.indexOf("\t<SD:6>{", at)) >= 0) {
            ++configsReceived;
            // Eight bytes is the length of the marker, so the search resumes just behind it.
            at += 8;
        }
        printed = printed.mid(std::max<qsizetype>(0, printed.lastIndexOf('\n') + 1));
    });
    agent.start(QCoreApplication::applicationDirPath() + QStringLiteral("/rigagent"),
                {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                 QString::number(service.port()), QStringLiteral("--rigs"), QString::number(rigs),
                 QStringLiteral("--coins"), QStringLiteral("ETH,ETC,ZEC,XMR,BTG,ETP"),
                 QStringLiteral("--card"), QStringLiteral("mix")});
    RigRegistry& registry = service.registry();
    // Being online is not enough: each rig must also have a miner name in the registry. The cheap
    // count is tested first, so the walk over all keys starts only once enough rigs are online.
    const auto named = [&registry, rigs] {
        if (registry.onlineCount() < rigs)
            return false;
        for (RigKey key : registry.keys())
            if (registry.find(key)->miner.isEmpty())
                return false;
        return true;
    };
    if (!waitFor(named, 60000)) {
        std::fprintf(stderr, "only %d of %d rigs came online\n", registry.onlineCount(), rigs);
        return 1;
    }

    StallWatch watch;
    std::vector<double> loads, loadStalls;
    RigSettingsWindow* window = nullptr;
    // The first run opens the window and later ones reload it, so only the first sample includes
    // building the window.
    for (int run = 0; run < runs; ++run) {
        bool finished = false;
        QElapsedTimer elapsed;
        watch.start();
        elapsed.start();
        if (!window) {
            window = RigSettingsWindow::open(nullptr, {service, batch, log, prompter, settings},
                                             QList<RigKey>(registry.keys().begin(), registry.keys().end()));
            QObject::connect(&window->loader(), &ConfigLoader::finished, [&finished] { finished = true; });
        } else {
            window->findChild<QAction*>(QStringLiteral("重新获取矿机配置"))->trigger();
        }
        if (!waitFor([&] { return finished; }, 60000))
            return 1;
        loads.push_back(double(elapsed.elapsed()));
        loadStalls.push_back(double(watch.stop()));
    }
    // Sending waits for this many configurations, not for the number of rigs asked for.
    const int loaded = int(window->model().loadedKeys().size());

    std::vector<double> sends, delivered, sendStalls;
    for (int run = 0; run < runs; ++run) {
        // One cell per row changes, so that every row goes out edited.
        for (RigKey key : window->model().keys())
            window->model().setCell(key, SettingsColumn::MinSpeed, QString::number(run + 1));
        // Reset before the trigger, so that lines from the previous run do not count towards this
        // one.
        configsReceived = 0;
        QElapsedTimer elapsed;
        watch.start();
        elapsed.start();
        window->findChild<QAction*>(QStringLiteral("确认并更改设置"))->trigger();
        sends.push_back(double(elapsed.elapsed()));
        if (!waitFor([&] { return configsReceived >= loaded; }, 60000)) {
            std::fprintf(stderr, "only %d of %d rigs printed their configuration\n", configsReceived, loaded);
            return 1;
        }
        // The same timer runs on, so this time includes the hand-over recorded in sends.
        delivered.push_back(double(elapsed.elapsed()));
        sendStalls.push_back(double(watch.stop()));
        // A condition that is never true makes this a 300 ms pause with events still handled,
        // outside both measures.
        waitFor([] { return false; }, 300); // the rigs restart their miners meanwhile
    }

    std::printf("rigs %d, loaded %d, runs %d (medians)\n", rigs, loaded, runs);
    std::printf("load: open/reload to final count %8.0f ms, longest GUI stall %4.0f ms\n", median(loads),
                median(loadStalls));
    std::printf("send: checks + hand-over        %8.0f ms, all printed by rigagent %5.0f ms, "
                "longest GUI stall %4.0f ms\n",
                median(sends), median(delivered), median(sendStalls));
    window->close();
    // The agent is ended, with up to 10 s to exit, while the service it connects to is still
    // running.
    agent.terminate();
    agent.waitForFinished(10000);
    service.stop();
    return 0;
}
