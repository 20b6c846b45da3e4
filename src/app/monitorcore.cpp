#include "app/monitorcore.h"

#include "base/programfiles.h"

#include <QDir>

MonitorCore::MonitorCore(const QString& dataDir, const QString& installDir, quint16 linkPort,
                         Prompter& prompter)
    : settings(QDir(dataDir).filePath(ProgramFiles::Config),
               QDir(installDir).filePath(ProgramFiles::Install)),
      logFile(QDir(dataDir).filePath(ProgramFiles::Log)), runLog(clock),
      service(settings, runLog, prompter, clock, io, linkPort)
{
    runLog.setLogFile(&logFile);
}

MonitorCore::~MonitorCore()
{
    // Sockets close before the link thread ends.
    service.stop();
}
