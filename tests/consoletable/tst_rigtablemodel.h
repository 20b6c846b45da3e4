#pragma once

#include <QObject>

// The rig table model over a real registry: cells, sorting, ticks, deletion
// and coalesced updates.
class RigTableModelTest : public QObject {
    Q_OBJECT
private slots:
    void cellTexts_data();
    void cellTexts();
    void dualValuesShownWhole();
    void absurdValues_data();
    void absurdValues();
    void sorting_data();
    void sorting();
    void selectionCommands_data();
    void selectionCommands();
    void deleteTickedOffline_data();
    void deleteTickedOffline();
    void updatesAreCoalesced_data();
    void updatesAreCoalesced();
    void ticksFollowRigs();
};
