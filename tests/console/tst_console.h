#pragma once

#include <QObject>

// The console's start-up: single instance, start with the system, command
// line, local addresses.
class TestConsole : public QObject {
    Q_OBJECT
private slots:
    // tst_instance.cpp
    void singleInstance();
    void staleLockDoesNotBlock();
    void notifyWithoutRunningInstance();

    // tst_startup.cpp
    void autostartToggle();
    void autostartExecQuoting_data();
    void autostartExecQuoting();
    void commandLine_data();
    void commandLine();
    void commandLineHelp();
    void historyExportOptions_data();
    void historyExportOptions();
    void localAddresses();
};
