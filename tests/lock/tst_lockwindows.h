/*
 * Declares the slots that Qt Test calls by itself: each _data slot fills the rows for the slot it
 * is named after, and cleanup() follows every row.
 */
#pragma once

#include <QObject>

// The two password windows driven through their real controls, offscreen.
class LockWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void windowsAsDesigned_data();
    void windowsAsDesigned();
    void openTwiceShowsOne_data();
    void openTwiceShowsOne();
    void setPassword_data();
    void setPassword();
    void setPasswordCancel_data();
    void setPasswordCancel();
    void enterPassword_data();
    void enterPassword();
    void enterPasswordCancel_data();
    void enterPasswordCancel();
};
