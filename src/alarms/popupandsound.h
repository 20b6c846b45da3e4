#pragma once

#include "alarms/alarmchannels.h"
#include "alarms/alarmnotice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AlarmPopup;
class AlarmSound;
class QTimer;
class QWidget;
class RunLog;
class Settings;

// The window's alarm channel: one popup at a time, each notice replacing the
// last, and the alarm sound. Notices that come together (500 rigs dropping
// with their switch) are shown once the event loop turns: the popup shows the
// last rig's notices and the sound plays once. One rig's notices of one
// moment (it came online already hot) are all shown, in order, each for at
// least DwellMs before the next replaces it.
class PopupAndSound final : public AlarmPresenter {
public:
    static constexpr int DwellMs = 2000;
    // Notices waiting for their turn at most; the oldest waiting give way.
    static constexpr int MaxWaiting = 4;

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
    void showNext();

    Settings& m_settings;
    AlarmSound& m_sound;
    std::unique_ptr<AlarmPopup> m_popup; // made with the first notice that shows one
    QList<AlarmNotice> m_popupNotices; // of this turn
    QList<AlarmNotice> m_waiting;      // shown one after another
    QTimer* m_dwell = nullptr;
    QString m_soundFile; // empty: no sound pending
    QObject m_turn;      // a pending showing dies with this channel
    bool m_posted = false;
};
