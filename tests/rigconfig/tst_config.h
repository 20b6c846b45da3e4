#pragma once

#include <QObject>

// The record, the checks before sending and the grid's model.
class RigConfigTest : public QObject {
    Q_OBJECT
private slots:
    void recordReading_data();
    void recordReading();
    void recordSendOrder();
    void checks_data();
    void checks();
    void batchMessage();
    void ownPoolAddresses_data();
    void ownPoolAddresses();
    void gridCells();
    void unknownValuesKept();
};
