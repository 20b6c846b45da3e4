#pragma once

#include <QObject>

// The alarm settings window driven through its real controls, offscreen.
class AlarmSettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void freshConfigShowsDefaults();
    void thresholdRefusedAsTyped_data();
    void thresholdRefusedAsTyped();
    void clearedValuesStayCleared();
    void leaving_data();
    void leaving();
    void soundButtonsFollowTheSwitch();
    void chooseAndTestSound();
};
