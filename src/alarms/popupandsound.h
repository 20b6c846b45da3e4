#pragma once

#include "alarms/alarmchannels.h"

#include <QString>

#include <memory>

class AlarmPopup;
class AlarmSound;
class RunLog;
class Settings;

// The window's alarm channel: one popup at a time, each notice replacing the
// last, and the alarm sound, each notice starting it again.
class PopupAndSound final : public AlarmPresenter {
public:
    PopupAndSound(Settings& settings, AlarmSound& sound);
    ~PopupAndSound() override;

    void present(const AlarmNotice& notice) override;

    // Writes the carried alarm sound to path unless a file is there already
    // (the operator may have put his own sound in its place).
    static void writeDefaultSound(const QString& path, RunLog& log);

private:
    Settings& m_settings;
    AlarmSound& m_sound;
    std::unique_ptr<AlarmPopup> m_popup; // made with the first notice that shows one
};
