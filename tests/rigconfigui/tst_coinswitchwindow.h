#pragma once

#include <QObject>

// The coin switch window driven through its controls: which inputs are open
// for which coin, the input checks, and what reaches the rigs.
class CoinSwitchWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void opensAsDesigned();
    void dualFollowsCoin_data();
    void dualFollowsCoin();
    void wrongInput_data();
    void wrongInput();
    void cancelSendsNothing();
    void switchSends_data();
    void switchSends();
    void refusalOutlivesTheWindow();
};
