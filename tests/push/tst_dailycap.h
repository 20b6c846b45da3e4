#pragma once

#include <QObject>

// lanmai.ini's count of the day: restarts, midnight, a clock set back, a
// hand-edited file and one that cannot be saved.
class DailyCapTest : public QObject {
    Q_OBJECT
private slots:
    void storedCount_data();
    void storedCount();
    void restartAndMidnight();
    void clockSetBack();
    void unsavable();
};
