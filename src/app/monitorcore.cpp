#include "app/monitorcore.h"

#include "console/consoletexts.h"

#include <QDir>

MonitorCore::MonitorCore(const QString& dataDir, const QString& installDir, quint16 linkPort,
                         Prompter& prompter)
    : settings(QDir(dataDir).filePath(ConsoleTexts::ConfigFile),
               QDir(installDir).filePath(ConsoleTexts::InstallFile)),
      logFile(QDir(dataDir).filePath(ConsoleTexts::LogFileName)),
      runLog(clock),
      service(settings, runLog, prompter, clock, io, linkPort)
{
    runLog.setLogFile(&logFile);
}

MonitorCore::~MonitorCore()
{
    // Sockets close before the link thread ends.
    service.stop();
}
