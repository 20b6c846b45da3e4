#pragma once

#include <QObject>

// The rules fed with link events through a registry, on a manual clock.
class AlarmRulesTest : public QObject {
    Q_OBJECT
private slots:
    void gpuThresholds_data();
    void gpuThresholds();
    void episodes_data();
    void episodes();
    void unchangedGpuTextIsNotRead();
    void badThresholdsOffAndToldOnce_data();
    void badThresholdsOffAndToldOnce();
    void connections_data();
    void connections();
    void silentRigsOnePush();
    void taskbarGate_data();
    void taskbarGate();
    void monitorFaultOncePerEpisode();
    void serviceStopRaisesNothing();
    void onlineHotShowsBothInOrder();
    void pushWaitsForTheRigToSettle_data();
    void pushWaitsForTheRigToSettle();
};
