#pragma once

#include <QWidget>

struct AlarmNotice;
class QCheckBox;
class QLabel;
class QTimer;
class Settings;

// The alarm popup: a small borderless window with a title, a picture and the
// notice. One instance serves every notice; a new notice replaces the one
// shown. It stays the notice's seconds (0: until closed), is over every other
// window while the notice says so, and never takes the keyboard focus from
// what the operator is typing in. Its "总在前显示" box stores the operator's
// choice as 弹窗总在前, which the next notices carry.
class AlarmPopup : public QWidget {
    Q_OBJECT
public:
    // No parent: a window with an owner stays out of the taskbar. The owner
    // keeps the popup (e.g. in a std::unique_ptr) and deletes it.
    explicit AlarmPopup(Settings& settings);

    void show(const AlarmNotice& notice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOnTop(bool onTop);

    Settings& m_settings;
    QLabel* m_title = nullptr;
    QLabel* m_close = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    QCheckBox* m_onTop = nullptr;
    QTimer* m_stay = nullptr;
};
