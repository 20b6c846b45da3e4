/*
 * Declares a Qt Test suite whose private slots are the test cases, which the test runner calls in
 * the order they are declared here.
 */
#pragma once

#include <QObject>

// The registry fed with link events: records, identity, states, texts, silence.
class RigRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void firstStatusCreatesRecord();
    // A slot ending in _data is no test of its own: Qt Test calls it first to fill a table, then
    // runs the slot with the matching name once per row. Renaming one without the other cuts the
    // rows off.
    void laterReportUpdatesFields_data();
    void laterReportUpdatesFields();
    void states_data();
    void states();
    void offlineKeepsRecord_data();
    void offlineKeepsRecord();
    void reconnectFindsRecordByPcid();
    void hardwareIdentityTellsCopiedRigsApart();
    void hardwareIdentityFallsBackToPcid();
    void statusBeforeIdentity();
    void duplicateLivePcid();
    void silence_data();
    void silence();
    void silentPendingConnectionDropped();
    void removeOnlyOffline();
    void configFillsFields();
    void totalsByCoin();
    void namelessRowLeavesWhenOffline_data();
    void namelessRowLeavesWhenOffline();
    void rigsGoneWithinAnIntervalAreOnlyCounted();
    void fullRegistryMakesRoomForNewRigs();
    void newRigBudgetPerAddress();
    void oneChangeSignalPerBatch();
    void markAllOffline();
    void arpTable_data();
    void arpTable();
};
