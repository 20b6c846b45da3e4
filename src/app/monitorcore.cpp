#include "app/monitorcore.h"

#include "base/programfiles.h"
#include "base/programfolder.h"
#include "base/prompter.h"
#include "console/commandline.h"
#include "console/consoletexts.h"
#include "metrics/metricstexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

MonitorCore::MonitorCore(const CommandLineOptions& options, Prompter& prompter)
    : settings(QDir(options.dataDir).filePath(ProgramFiles::Config),
               ProgramFolder::installSettingsPath(QCoreApplication::applicationDirPath())),
      logFile(QDir(options.dataDir).filePath(ProgramFiles::Log), LogFile::limits(settings)), runLog(clock),
      service(settings, runLog, prompter, clock, io, options.linkPort),
      metrics(service.registry(), service.link())
{
    runLog.setLogFile(&logFile);
    IniFile::removeStaleSaves(settings.configPath());
    push = std::make_unique<PushChannel>(settings, web, clock, runLog,
                                         QFileInfo(settings.configPath()).absolutePath(), machineId);
    QObject::connect(&service, &MonitorService::runningChanged, push.get(), [this](bool running) {
        if (running)
            push->associate();
    });
    QObject::connect(&settings, &Settings::saveFailed, &service, [this, &prompter](const QString& message) {
        runLog.add(message);
        prompter.warn(ConsoleTexts::SettingsTitle, message);
    });
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &service, [this](const QString& name) {
        runLog.add(ConsoleTexts::StopSignal.arg(name));
        service.stop();
        // exit(), not quit(): quit() first asks the windows to close, and the
        // main window answers a close by going to the tray.
        QCoreApplication::exit(0);
    });
    QObject::connect(&service, &MonitorService::runningChanged, &uploads, &StatusUploads::setServiceRunning);
    releases.start();
    if (!options.metrics)
        return;
    const MetricsEndpoint endpoint{options.metricsAddress, options.metricsPort};
    QTimer::singleShot(0, &metrics, [this, endpoint] {
        QString reason;
        if (metrics.listen(endpoint, &reason)) {
            runLog.add(MetricsTexts::Listening + metrics.url());
            return;
        }
        // The monitor runs on without it; the operator reads why.
        QUrl where;
        where.setHost(endpoint.address.toString());
        where.setPort(endpoint.port);
        runLog.add(MetricsTexts::StartFailed.arg(where.authority(), reason));
    });
}

MonitorCore::~MonitorCore()
{
    // The presenter is gone by now, and the rigs going offline with the
    // service are no alarm.
    alarms.reset();
    // Sockets close before the link thread ends.
    service.stop();
}

void MonitorCore::startAlarms(AlarmPresenter* presenter, AlarmRules::WindowMinimised windowMinimised)
{
    alarms = std::make_unique<AlarmRules>(service.registry(), settings, clock, runLog, presenter, push.get(),
                                          std::move(windowMinimised));
    QObject::connect(&service, &MonitorService::runningChanged, alarms.get(), &AlarmRules::setServiceRunning);
    alarms->setServiceRunning(service.isRunning());
}
