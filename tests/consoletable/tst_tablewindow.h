#pragma once

#include <QObject>

// The rig table, status bar, tooltip and search in the real main window,
// driven with mouse and keyboard on the offscreen platform.
class TableWindowTest : public QObject {
    Q_OBJECT
private slots:
    void tableAsDesigned();
    void tickBoxClick();
    void headerClickSorts();
    void selectionCommandsFromMenus();
    void selectionSurvivesUpdates();
    void rightClickShowsContextMenu();
    void doubleClickTargetsOneRig();
    void statusBarPanels();
    void trayShowsRunningSummary();
    void tooltipOnHover();
    void searchWindow();
    void paintsAbsurdValues();
};
