#pragma once

#include <QObject>

// The coin switch's input checks, its payload and its batch; the fill lines
// of the fill windows over a grid of mixed rigs.
class CoinSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void items_data();
    void items();
    // Through a command batch with a recording sink: who gets which bytes, who is refused.
    void batch_data();
    void batch();
    void fillLines_data();
    void fillLines();
    void fillWithoutMatchingRigChangesNothing();
};
