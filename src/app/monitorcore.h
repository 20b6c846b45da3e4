#pragma once

#include "alarms/alarmrules.h"
#include "app/stopsignals.h"
#include "base/clock.h"
#include "base/iothread.h"
#include "base/logfile.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "help/releasecheck.h"
#include "history/historyrecorder.h"
#include "history/historystore.h"
#include "metrics/metricsserver.h"
#include "push/machineid.h"
#include "push/pushchannel.h"
#include "push/statusuploads.h"
#include "riglink/monitorservice.h"
#include "web/webclient.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

struct CommandLineOptions;
class Prompter;

// The object graph every front end shares: settings, run log with its file,
// the link thread, the monitoring service and, when asked for, the metrics
// endpoint. The window and the headless runner sit on top of it.
class MonitorCore {
public:
    // The folders, ports and metrics endpoint come from the command line.
    // install.ini is read beside the executable when it is there, else from
    // the installation's sysconfdir (see ProgramFolder). The metrics endpoint
    // opens once the event loop runs, so that the front end's run log
    // (window or stdout) shows where it listens.
    MonitorCore(const CommandLineOptions& options, Prompter& prompter);
    ~MonitorCore();

    // The alarm rules over the registry: notices go to the run log, to the
    // push channel, and to presenter (popup and sound) when the front end has one.
    void startAlarms(AlarmPresenter* presenter, AlarmRules::WindowMinimised windowMinimised);

    SystemClock clock;
    Settings settings;
    LogFile logFile;
    RunLog runLog;
    IoThread io;
    WebClient web{clock};                      // every web request of the program
    const QString machineId = MachineId::of(); // this PC's "code" for the push service
    MonitorService service;
    MetricsServer metrics; // listens only with an endpoint
    StopSignals stopSignals;
    // The phone alarms; associates at every start of the service. The
    // binding window runs associate() again after a binding.
    std::unique_ptr<PushChannel> push;
    std::unique_ptr<AlarmRules> alarms;
    // The farm's status for the push service, while the service runs.
    StatusUploads uploads{service.registry(), settings, web, clock, runLog, machineId};
    // Newer monitor and agent versions, shortly after start and every 30 minutes.
    ReleaseCheck releases{settings, web, service.registry(), runLog, QCoreApplication::applicationVersion()};
    // history.sqlite in the program folder and what records into it: the
    // same in both front ends (docs/history.md).
    std::unique_ptr<HistoryStore> history;
    std::unique_ptr<HistoryRecorder> recorder;

    // Tests only: the environment variable that shortens the recorder's
    // intervals to this many seconds (the farm's rows to at most a minute).
    static constexpr const char* HistorySecondsVariable = "RIGMON_HISTORY_SECONDS";

private:
    void startHistory(const QString& folder);
};
