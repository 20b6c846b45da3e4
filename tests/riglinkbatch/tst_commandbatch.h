#pragma once

#include <QObject>

// The batch engine against a table of rigs and a recording sink.
class CommandBatchTest : public QObject {
    Q_OBJECT
private slots:
    // Every command's guard: refused or sent, with its words and bytes.
    void guards_data();
    void guards();
    void refusedNamedOnceRestSent_data();
    void refusedNamedOnceRestSent();
    void failedRigsDoNotStopTheBatch();
    void targets_data();
    void targets();
    void sendConfigGuardHook();
};
