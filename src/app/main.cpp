/*
 * Starts the program in stages and picks the front end. Requests that need no running monitor are
 * answered first, under a short-lived application object. Then the real application is created,
 * the single-instance check is made and the data folder is created, before the window or the
 * headless runner takes over. The exit code is 2 for bad arguments, a missing display or a folder
 * that cannot be created, and 3 when a headless start finds another instance running.
 */
#include "app/demorigs.h"
#include "app/headless.h"
#include "app/monitorcore.h"
#include "app/servicewiring.h"
#include "base/programfiles.h"
#include "base/programfolder.h"
#include "console/commandline.h"
#include "console/consoletexts.h"
#include "console/singleinstance.h"
#include "history/historyexport.h"
#include "riglink/filelimit.h"

#ifdef RIGMON_WITH_GUI
#include "app/windowfrontend.h"

#include <QApplication>
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

void printErr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void setIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("rigmonitor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.6.1.0"));
}

// Help, version and argument errors are answered here, before any window
// system is touched, so they work on a server without a display. Returns the
// exit code when the program ends here.
std::optional<int> answerWithoutDisplay(int argc, char** argv, CommandLineOptions& options)
{
    // Qt allows one application object at a time. This one is local, so it is gone before main
    // creates the one that runs the program.
    QCoreApplication app(argc, argv);
    setIdentity();
    options = parseCommandLine(QCoreApplication::arguments(), ProgramFolder::defaultDataFolder());
    // Help is tested before validity, so when it is set an argument error is not reported. If both
    // help and version are set, help is printed.
    if (options.showHelp || options.showVersion) {
        std::printf("%s\n", (options.showHelp ? options.helpText : QCoreApplication::applicationVersion())
                                .toUtf8()
                                .constData());
        return 0;
    }
    if (!options.valid) {
        printErr(options.error);
        return 2;
    }
    if (!options.historyExport.isEmpty()) {
        // Reads only: no service, no instance lock, so it runs beside a monitor.
        const HistoryExport::Outcome outcome =
            HistoryExport::run(options.dataDir, options.historyExport, options.historySinceSeconds,
                               options.historyJson ? HistoryExport::Format::Json : HistoryExport::Format::Csv,
                               QDateTime::currentMSecsSinceEpoch());
        // The export goes to stdout and its error to stderr, so a redirected file holds nothing
        // but exported data.
        std::fwrite(outcome.out.constData(), 1, size_t(outcome.out.size()), stdout);
        std::fflush(stdout);
        if (!outcome.error.isEmpty())
            printErr(outcome.error);
        return outcome.exitCode;
    }
#ifndef RIGMON_WITH_GUI
    // This build has no windows: it always runs as --headless does.
    options.headless = true;
#else
    // QT_QPA_PLATFORM counts as a display because it can name a platform that needs none, such as
    // offscreen.
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!options.headless && !display) {
        printErr(ConsoleTexts::NoDisplay);
        return 2;
    }
#endif
    // No exit code means that the program goes on, with options filled in for main.
    return std::nullopt;
}

int runHeadless(const CommandLineOptions& options)
{
    HeadlessPrompter prompter;
    MonitorCore core(options, prompter);
    // Connected before the alarms and the service start, so that what they log is printed.
    echoRunLogToStdout(core.runLog);
    core.startAlarms(nullptr, {});
    // Declared after core and therefore destroyed first: the agent is told to end while the
    // service still exists.
    DemoRigs demo(options.demoRigs, QDir(options.dataDir).filePath(ProgramFiles::DemoUpdates));
    wireDemoRigs(core.service, demo, options.linkPort);
    if (options.stats)
        printStatsEverySecond(core.service);
    // The zero timer defers the start until the event loop runs.
    if (options.start)
        QTimer::singleShot(0, &core.service, [&core] { core.service.start(); });
    else
        core.runLog.add(ConsoleTexts::HeadlessNotStarted);
    return QCoreApplication::exec();
}

int refuseSecondInstance(SingleInstance& instance, bool headless)
{
#ifdef RIGMON_WITH_GUI
    if (!headless)
        return runSecondInstance(instance);
#else
    Q_UNUSED(headless);
#endif
    printErr(ConsoleTexts::AlreadyRunning);
    // The running one is asked to come to the front; the loop delivers it.
    QObject::connect(
        &instance, &SingleInstance::notifyFinished, qApp, [] { QCoreApplication::exit(3); },
        Qt::QueuedConnection);
    // The connection above is queued because exit() does nothing before exec(). Even if
    // notifyFinished were emitted during this call, the exit would wait for the loop.
    instance.notifyRunning();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    CommandLineOptions options;
    if (const auto code = answerWithoutDisplay(argc, argv, options))
        return *code;

    std::unique_ptr<QCoreApplication> app;
#ifdef RIGMON_WITH_GUI
    // QApplication connects to the window system, so it is created only when a window is wanted; a
    // headless run gets the plain QCoreApplication.
    if (!options.headless)
        app = std::make_unique<QApplication>(argc, argv);
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    setIdentity();

    // Acquired before the data folder is created or any file in it is opened, so a second instance
    // turns back without touching them. The object lives until main returns.
    SingleInstance instance;
    if (!instance.tryAcquire())
        return refuseSecondInstance(instance, options.headless);

    raiseFileLimit();
    // mkpath also succeeds when the folder already exists, so only a real failure ends the program
    // here.
    if (!QDir().mkpath(options.dataDir)) {
        printErr(ConsoleTexts::ErrorDataDirCreate.arg(options.dataDir));
        return 2;
    }
#ifdef RIGMON_WITH_GUI
    if (!options.headless)
        return runWindow(options, instance);
#endif
    return runHeadless(options);
}
