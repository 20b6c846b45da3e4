#pragma once

#include "alarms/alarmkind.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QTimer;
class Settings;

// The alarm popup: a small borderless window with a title, a picture and the
// notice. One instance serves every notice; a new notice replaces the one
// shown. It stays the seconds config.ini says (停留时间; 0 until closed), is
// over every other window while 弹窗总在前 is on, and never takes the keyboard
// focus from what the operator is typing in.
class AlarmPopup : public QWidget {
    Q_OBJECT
public:
    // No parent: a window with an owner stays out of the taskbar. The owner
    // keeps the popup (e.g. in a std::unique_ptr) and deletes it.
    explicit AlarmPopup(Settings& settings);

    void show(AlarmPicture picture, const QString& title, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOnTop(bool onTop);
    int staySeconds() const;

    Settings& m_settings;
    QLabel* m_title = nullptr;
    QLabel* m_close = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    QCheckBox* m_onTop = nullptr;
    QTimer* m_stay = nullptr;
};
