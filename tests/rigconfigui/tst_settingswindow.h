#pragma once

#include <QObject>

// The settings window against real rigagent processes.
class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void loadEditSend();
    void xmrSwitchLeavesNvidiaRigs();
};
