/*
 * Declares one Qt Test object whose slots are defined in several source files. Qt Test runs the
 * private slots in the order they are declared. A slot whose name ends in _data is not a test: it
 * fills the table for the slot named before the suffix, which then runs once for each row.
 */
#pragma once

#include <QObject>

// The shared services: text code page, settings file, run log and log file, clock.
class TestBase : public QObject {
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
    void iniNewFilesForTheOwnerOnly();
    void iniStaleSavesRemoved();
    void iniCrOnlyFileSavedWithoutDuplicates();
    void iniUtf16FileKeptUtf16();

    // tst_settings.cpp
    void settingsLayering();
    void settingsDefaults_data();
    void settingsDefaults();
    void settingsFlagsAndSignal();
    void programFolderLayouts();
    void settingsSeeHandEdits();
    void settingsGroupIsOneSave();
    void settingsUnreadableAtStart_data();
    void settingsUnreadableAtStart();
    void settingsMadePrivateOnSave();

    // tst_log.cpp
    void logLineFormat_data();
    void logLineFormat();
    void logFileRotates();
    void logFileKeepsOldFiles();
    void logFileFailureReportedOnce();
    void runLogCap();
    void runLogNoteGoesToFileOnly();
    void systemClockTellsLocalTime();
    void printableLine_data();
    void printableLine();

private:
    // Not a slot, so Qt Test does not run it by itself: iniUnwritable calls it for each row, in a
    // forked child when the tests run as root.
    void checkUnwritable(const QString& kind);
};
