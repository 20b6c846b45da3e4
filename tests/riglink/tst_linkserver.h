/*
 * Declares the link server's tests for Qt Test, which runs the private slots in the order
 * declared; a slot ending in _data is no test of its own but supplies rows to the slot it is named
 * after.
 */
#pragma once

#include <QObject>

// The link server over real loopback sockets.
class LinkServerTest : public QObject {
    Q_OBJECT
private slots:
    void linesArriveInBatches_data();
    void linesArriveInBatches();
    void burstArrivesWhole();
    void fastRigsLinesMergeExactly();
    void linesBeforeHangUpArrive();
    void oversizedLineClosesOnlyThatConnection();
    void busyOwnerGetsOneMergedBatch();
    void sendAndClose();
    void longReplyReachesSlowReader();
    void readerGoneWhileBytesQueued();
    void portInUseFailsThenStarts_data();
    void portInUseFailsThenStarts();
    void stopEndsEverything();
    void acceptErrorKeepsListening();
    void unidentifiedConnectionsHaveBudgets_data();
    void unidentifiedConnectionsHaveBudgets();
};
