#pragma once

#include <QObject>

// Entering advanced options: the input and its reference window, driven
// through their controls.
class SeniorInputTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void windowsAsDesigned_data();
    void windowsAsDesigned();
    void refusedEntryKept_data();
    void refusedEntryKept();
    void accepted_data();
    void accepted();
    void cancelled_data();
    void cancelled();
};
