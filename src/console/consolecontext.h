#pragma once

#include <QString>
#include <QStringList>

class Autostart;
class MonitorService;
class Prompter;
class RunLog;
class Settings;

// What the main window works on. main.cpp owns every object; the window only
// refers to them, so it keeps no state of its own beside what they hold.
struct ConsoleContext {
    Settings& settings;
    RunLog& runLog;
    Prompter& prompter;
    MonitorService& service;
    Autostart& autostart;
    // For the start-with-the-system entry.
    QString programPath;
    QStringList programArgs;
};
