#include "app/monitorcore.h"

#include "base/atomicfile.h"
#include "base/programfiles.h"
#include "base/programfolder.h"
#include "base/prompter.h"
#include "console/commandline.h"
#include "console/consoletexts.h"
#include "history/historysettings.h"
#include "metrics/metricstexts.h"
#include "profit/gpumodeldata.h"
#include "web/websettings.h"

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
    // Copies that a save killed half way left behind, of every file the
    // monitor writes in its folder; the autostart entry's go with the window.
    const QDir folder(options.dataDir);
    for (const QString& written :
         {settings.configPath(), folder.filePath(ProgramFiles::PushCount),
          folder.filePath(ProgramFiles::AlarmSound), GpuModelData::filePath(options.dataDir)})
        AtomicFile::removeStaleCopies(written);
    // Before any request goes out.
    applyWebSettings(web, settings, QFileInfo(settings.configPath()).absolutePath(), runLog);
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
    QObject::connect(&settings, &Settings::madePrivate, &service,
                     [this](const QString& message) { runLog.add(message); });
    // config.ini that cannot be read: said once the front end shows the run
    // log; the monitor runs on the defaults and never overwrites the file.
    if (const QString problem = settings.startProblem(); !problem.isEmpty()) {
        QTimer::singleShot(0, &service, [this, &prompter, problem] {
            runLog.add(problem);
            prompter.warn(ConsoleTexts::SettingsUnreadableTitle, problem);
        });
    }
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &service, [this](const QString& name) {
        runLog.add(ConsoleTexts::StopSignal.arg(name));
        service.stop();
        // exit(), not quit(): quit() first asks the windows to close, and the
        // main window answers a close by going to the tray.
        QCoreApplication::exit(0);
    });
    QObject::connect(&service, &MonitorService::runningChanged, &uploads, &StatusUploads::setServiceRunning);
    releases.start();
    startHistory(options.dataDir);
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
    // The interval running is written too; the store finishes its writes as it goes.
    recorder->flush();
    recorder.reset();
    history.reset();
}

void MonitorCore::startHistory(const QString& folder)
{
    history = std::make_unique<HistoryStore>(folder);
    QObject::connect(history.get(), &HistoryStore::note, &runLog, &RunLog::add);
    history->setRetention(HistorySettings::load(settings).retention());
    QObject::connect(&settings, &Settings::changed, history.get(), [this](const QList<SettingKey>& keys) {
        if (Settings::touchesSection(keys, SettingKeys::SectionHistory))
            history->setRetention(HistorySettings::load(settings).retention());
    });
    history->open();

    HistoryRecorder::Intervals intervals;
    if (const int seconds = qEnvironmentVariableIntValue(HistorySecondsVariable); seconds > 0)
        intervals = {seconds, std::min(seconds, HistoryFarmSeconds)};
    recorder = std::make_unique<HistoryRecorder>(
        service.registry(), clock,
        [store = history.get()](HistoryBatch batch) { store->record(std::move(batch)); }, intervals);
    QObject::connect(&service, &MonitorService::runningChanged, recorder.get(),
                     &HistoryRecorder::setServiceRunning);
    recorder->setServiceRunning(service.isRunning());
}

void MonitorCore::startAlarms(AlarmPresenter* presenter, AlarmRules::WindowMinimised windowMinimised)
{
    alarms = std::make_unique<AlarmRules>(service.registry(), settings, clock, runLog, presenter, push.get(),
                                          std::move(windowMinimised));
    QObject::connect(&service, &MonitorService::runningChanged, alarms.get(), &AlarmRules::setServiceRunning);
    alarms->setServiceRunning(service.isRunning());
    recorder->watchAlarms(*alarms);
}
