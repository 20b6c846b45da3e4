#pragma once

#include <QObject>

// The alarm popup driven through its real controls, offscreen.
class AlarmPopupTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheNotice_data();
    void showsTheNotice();
    void stayTime_data();
    void stayTime();
    void closesByItselfAndNewNoticeRestarts();
    void closePicture();
    void alwaysOnTopRemembered();
    void noticesTogetherShowTheLastOnce();
    void oneRigsNoticesShownInOrder();
};
