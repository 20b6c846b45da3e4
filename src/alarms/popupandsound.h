#pragma once

#include "alarms/alarmchannels.h"
#include "alarms/alarmnotice.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AlarmPopup;
class AlarmSound;
class QWidget;
class RunLog;
class Settings;

// The window's alarm channel: one popup at a time, each notice replacing the
// last, and the alarm sound. Notices that come together (500 rigs dropping
// with their switch) are shown once the event loop turns: the popup shows the
// last of them and the sound plays once.
class PopupAndSound final : public AlarmPresenter {
public:
    PopupAndSound(Settings& settings, AlarmSound& sound);
    ~PopupAndSound() override;

    void present(const AlarmNotice& notice) override;

    // The popup window, once a notice has shown one.
    QWidget* popup() const;

    // Writes the carried alarm sound to path unless a file is there already
    // (the operator may have put his own sound in its place).
    static void writeDefaultSound(const QString& path, RunLog& log);

private:
    void showPending();

    Settings& m_settings;
    AlarmSound& m_sound;
    std::unique_ptr<AlarmPopup> m_popup; // made with the first notice that shows one
    std::optional<AlarmNotice> m_popupNotice;
    QString m_soundFile; // empty: no sound pending
    QObject m_turn;      // a pending showing dies with this channel
    bool m_posted = false;
};
