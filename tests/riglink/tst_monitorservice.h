#pragma once

#include <QObject>

// The monitoring service: start and stop texts, rigs through to the registry
// and the run log, the silence check closing sockets, the diskless setting.
class MonitorServiceTest : public QObject {
    Q_OBJECT
private slots:
    void startAndStopTexts();
    void startFailureLeavesServiceStopped();
    void rigsFlowIntoRegistryAndLog();
    void silentRigIsDisconnected();
    void hardwareIdentitySetting();
    void tagOnlyFloodKeepsTheLog();
};
