#include "app/demorigs.h"
#include "app/headless.h"
#include "app/monitorcore.h"
#include "app/servicewiring.h"
#include "app/windowfrontend.h"
#include "console/commandline.h"
#include "console/consoletexts.h"
#include "console/maintimers.h"
#include "console/singleinstance.h"
#include "riglink/filelimit.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void printErr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

int runHeadless(const CommandLineOptions& options)
{
    HeadlessPrompter prompter;
    MonitorCore core(options.dataDir, QCoreApplication::applicationDirPath(), options.linkPort, prompter);
    echoRunLogToStdout(core.runLog);
    QObject owner;
    MainTimers timers(&owner);
    DemoRigs demo(options.demoRigs);
    wireService(core.service, timers, options.demoRigs > 0 ? &demo : nullptr, options.linkPort);
    if (options.start)
        QTimer::singleShot(0, &core.service, [&core] { core.service.start(); });
    return QCoreApplication::exec();
}

int refuseSecondInstance(SingleInstance& instance, bool headless)
{
    if (headless) {
        printErr(ConsoleTexts::AlreadyRunning);
        // The running one is asked to come to the front; the loop delivers it.
        QObject::connect(&instance, &SingleInstance::notifyFinished, qApp, [] { QCoreApplication::exit(3); },
                         Qt::QueuedConnection);
        instance.notifyRunning();
        return QCoreApplication::exec();
    }
    instance.notifyRunning();
    // Shown without a nested loop: the application's own loop runs it.
    auto* box = new QMessageBox(QMessageBox::Warning, ConsoleTexts::AutostartName, ConsoleTexts::AlreadyRunning,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, qApp, [] { QCoreApplication::exit(3); });
    box->show();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication needs a display, so the mode is decided before it exists.
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        headless = headless || qstrcmp(argv[i], "--headless") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rigmonitor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.6.1.0"));

    const CommandLineOptions options =
        parseCommandLine(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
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

    SingleInstance instance;
    if (!instance.tryAcquire())
        return refuseSecondInstance(instance, options.headless);

    raiseFileLimit();
    if (!QDir().mkpath(options.dataDir)) {
        printErr(QStringLiteral("Cannot create the data folder ") + options.dataDir);
        return 2;
    }
    if (options.headless)
        return runHeadless(options);
    return runWindow(options, instance);
}
