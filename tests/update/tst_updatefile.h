#pragma once

#include <QObject>

// The chosen program: what is refused before reading, and the private copy
// that every rig is served from.
class UpdateFileTest : public QObject {
    Q_OBJECT
private slots:
    void precheckAndTake_data();
    void precheckAndTake();
    void takeReadsOnce_data();
    void takeReadsOnce();
};
