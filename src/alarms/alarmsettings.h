#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Settings;

// The alarms' settings (config.ini section "告警设置") as values. The
// defaults are those of a key config.ini and install.ini do not hold.
struct AlarmConfig {
    // Thresholds a hand-edited file may not exceed (a value must be below them).
    static constexpr int HashrateHCap = 100; // Z和X算力, H/s
    static constexpr int HashrateMhCap = 10; // E算力, Mh/s

    bool taskbarOnly = false;           // 任务栏告警: popup and sound only while the window is minimised
    bool onlineAlarm = false;           // 上线告警
    bool offlineAlarm = true;           // 断线告警: offline, silent, long offline, monitor fault
    int temperatureLimit = 85;          // 告警温度, whole °C; 0: off
    std::optional<int> hashrateLimitH;  // Z和X算力, whole H/s (ZEC, XMR, BTG); none: off
    std::optional<int> hashrateLimitMh; // E算力, whole Mh/s (ETH, ETC, ETP); none: off
    bool sound = true;                  // 声音告警
    QString soundFile;                  // 音频地址; reading fills in the default
    bool popup = true;                  // 弹窗告警
    int popupSeconds = 10;              // 停留时间; 0: until closed
    bool popupOnTop = true;             // 弹窗总在前

    bool operator==(const AlarmConfig&) const = default;
};

// Typed reads and writes of "告警设置" through Settings.
class AlarmSettings {
public:
    explicit AlarmSettings(Settings& settings);

    struct Reading {
        AlarmConfig config;
        // One run-log line per hand-edited threshold that cannot be used
        // (not a whole number, or out of range); that alarm is off.
        QStringList problems;
    };
    Reading read() const;
    // Writes every key; a threshold that is off is written empty (告警温度: 0).
    // False when config.ini could not be saved (Settings tells why).
    bool write(const AlarmConfig& config);

    // RING.mp3 in the program folder (beside config.ini).
    QString defaultSoundFile() const;
    static bool isAlarmSection(const QString& section);

private:
    Settings& m_settings;
};
