#pragma once

#include "alarms/alarmsettings.h"
#include "base/prompter.h"

#include <QString>
#include <QWidget>

#include <memory>

class AlarmSound;
class QCheckBox;
class QLineEdit;
class QPushButton;
class Settings;

// The alarm settings window (menu item 告警参数): which events alarm, the
// temperature and hash-rate thresholds, the sound and the popup. It reads
// config.ini when it opens and writes it on 保存 / 保存并退出; 退出 and Esc
// close it without storing. It runs beside the main window, never modal.
class AlarmSettingsWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a new window; the front end keeps it to one.
    // parent: the window it belongs to (its screen; closing with it).
    // defaultSoundFile: shown while config.ini names no sound.
    static AlarmSettingsWindow* open(QWidget* parent, Settings& settings, Prompter& prompter,
                                     AlarmSound& sound, QString defaultSoundFile);

    AlarmSettingsWindow(Settings& settings, Prompter& prompter, AlarmSound& sound, QString defaultSoundFile,
                        QWidget* parent = nullptr);

    // Thresholds at or above these are refused as they are typed.
    static constexpr int ZecXmrRateLimit = 100; // H
    static constexpr int EthRateLimit = 10;     // M

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A hash-rate box and the value it held before the last keystroke.
    struct Threshold {
        QLineEdit* edit = nullptr;
        int limit = 0;
        QString title;
        QString text;
        QString accepted;
    };

    void buildControls();
    void load();
    void save();
    void refuseTooLarge(Threshold& threshold, const QString& typed);
    void chooseSoundFile();
    void followSoundSwitch();

    Settings& m_settings; // only handed to the record
    AlarmSettings m_stored;
    std::unique_ptr<Prompter> m_prompter; // its messages come up over it
    AlarmSound& m_sound;
    QString m_defaultSoundFile;

    QCheckBox* m_taskbarOnly = nullptr;
    QCheckBox* m_online = nullptr;
    QCheckBox* m_offline = nullptr;
    QLineEdit* m_temperature = nullptr;
    Threshold m_zecXmrRate;
    Threshold m_ethRate;
    QCheckBox* m_soundOn = nullptr;
    QPushButton* m_chooseSound = nullptr;
    QPushButton* m_testSound = nullptr;
    QLineEdit* m_soundFile = nullptr;
    QCheckBox* m_popupOn = nullptr;
    QLineEdit* m_staySeconds = nullptr;
};
