#pragma once

#include <QObject>

// The batch against real rigagent processes over loopback, one process per rig
// so that one rig can die right before a batch.
class BatchAgentsTest : public QObject {
    Q_OBJECT
private slots:
    void deadRigFailsTheOthersObey();
};
