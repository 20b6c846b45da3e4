#pragma once

#include <QObject>

// The three fill windows driven through their controls: each line opens with
// its tick, the fill button writes the ticked lines into the grid and keeps
// the typed entries for the next time, 取消 changes nothing.
class FillWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void inputsFollowTicks_data();
    void inputsFollowTicks();
    void walletFillWritesAndRemembers();
    void seniorRefusalWritesNothing();
    void seniorFillWritesAndRemembers();
    void poolFill();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
};
