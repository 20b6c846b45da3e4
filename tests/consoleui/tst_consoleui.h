#pragma once

#include <QObject>

// The console's windows: main window, menus, run-log view, tray and restore
// gate, and the dialog prompter, driven on the offscreen platform.
class TestConsoleUi : public QObject {
    Q_OBJECT
private slots:
    // tst_mainwindow.cpp
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void windowAsDesigned();
    void tabOrder();
    void layoutFollowsSize_data();
    void layoutFollowsSize();
    void startMonitoring_data();
    void startMonitoring();
    void exitAsks_data();
    void exitAsks();
    void startWithSystem_data();
    void startWithSystem();
    void disklessOption();
    void website_data();
    void website();

    // tst_menus.cpp
    void itemsEnabledFollowService();
    void contextMenus();

    // tst_runlogview.cpp
    void runLogView();
    void runLogBurstKeepsCap();

    // tst_tray.cpp
    void minimiseWithoutTray();
    void trayRestoreGoesThroughGate();
    void taskbarRestoreGoesThroughGate();
    void bringToFront_data();
    void bringToFront();

    // tst_prompter.cpp
    void promptAnswers_data();
    void promptAnswers();
    void promptMessages();
    void promptOverTheWindowInUse_data();
    void promptOverTheWindowInUse();
    void promptOneBoxAtATime();
    void promptButtonsSpeakChinese();
    void secondStartMessageComesFirst();
};
