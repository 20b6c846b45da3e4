#pragma once

#include <QObject>

// The console core: text code page, settings file, run log and log file,
// single instance, start with the system, command line, local addresses.
class TestConsole : public QObject {
    Q_OBJECT
private slots:
    // tst_text.cpp
    void cp936RoundTrip_data();
    void cp936RoundTrip();
    void cp936Lossy_data();
    void cp936Lossy();

    // tst_inifile.cpp
    void iniRead_data();
    void iniRead();
    void iniWriteRoundTrip_data();
    void iniWriteRoundTrip();
    void iniKeepsEveryOtherLine();
    void iniMissingFileCreatedOnFirstWrite();
    void iniCorruptFileKeptOnWrite();
    void iniUnwritable_data();
    void iniUnwritable();
    void iniKeepsWritesOfAnotherWriter();

    // tst_settings.cpp
    void settingsLayering();
    void settingsFlagsAndSignal();

    // tst_log.cpp
    void logLineFormat_data();
    void logLineFormat();
    void logFileRotates();
    void logFileFailureReportedOnce();
    void runLogCap();
    void runLogNoteGoesToFileOnly();
    void systemClockTellsLocalTime();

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
    void localAddresses();
};
