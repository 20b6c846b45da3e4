#pragma once

#include "base/clock.h"
#include "base/iothread.h"
#include "base/logfile.h"
#include "base/runlog.h"
#include "base/settings.h"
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
