#pragma once

#include "console/clock.h"
#include "console/logfile.h"
#include "console/runlog.h"
#include "console/settings.h"
#include "riglink/iothread.h"
#include "riglink/monitorservice.h"

#include <QString>

class Prompter;

// The object graph every front end shares: settings, run log with its file,
// the link thread and the monitoring service. The window and the headless
// runner sit on top of it.
class MonitorCore {
public:
    MonitorCore(const QString& dataDir, const QString& installDir, quint16 linkPort, Prompter& prompter);
    ~MonitorCore();

    SystemClock clock;
    Settings settings;
    LogFile logFile;
    RunLog runLog;
    IoThread io;
    MonitorService service;
};
