#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Settings;
struct SettingKey;

// What the alarm settings mean to the rules, the popup and the sound.
struct AlarmConfig {
    // Thresholds a hand-edited file may not exceed (a value must be below them).
    static constexpr int HashrateHCap = 100; // Z和X算力, H/s
    static constexpr int HashrateMhCap = 10; // E算力, Mh/s

    bool taskbarOnly = false;           // 任务栏告警: popup and sound only while the window is minimised
    bool onlineAlarm = false;           // 上线告警
    bool offlineAlarm = false;          // 断线告警: offline, silent, long offline, monitor fault
    int temperatureLimit = 0;           // 告警温度, whole °C; 0: off
    std::optional<int> hashrateLimitH;  // Z和X算力, whole H/s (ZEC, XMR, BTG); none: off
    std::optional<int> hashrateLimitMh; // E算力, whole Mh/s (ETH, ETC, ETP); none: off
    bool sound = false;                 // 声音告警
    QString soundFile;                  // 音频地址, or the default sound file while it is empty
    bool popup = false;                 // 弹窗告警
    int popupSeconds = 0;               // 停留时间; 0: until closed
    bool popupOnTop = false;            // 弹窗总在前

    bool operator==(const AlarmConfig&) const = default;
};

// The section "告警设置" of config.ini as it is stored: the one record that
// the alarm settings window shows and saves and that the alarm rules and the
// popup read. Defaults: base/settingkeys.h. The numbers and the path are
// kept as the operator typed them, since that is what the window stores.
struct AlarmSettings {
    bool taskbarOnly = false;
    bool onlineAlarm = false;
    bool offlineAlarm = false;
    QString temperature;
    QString hashrateH;
    QString hashrateMh;
    bool sound = false;
    QString soundFile; // the default sound file while the key is absent
    bool popup = false;
    QString popupSeconds;
    bool popupOnTop = false;
    // Not stored: the sound played while 音频地址 is empty.
    QString defaultSoundFile;

    // defaultSoundFile: what stands for an absent 音频地址 (RING.mp3 beside config.ini).
    static AlarmSettings load(const Settings& settings);
    static AlarmSettings load(const Settings& settings, const QString& defaultSoundFile);
    // The window's keys, all but 弹窗总在前 (the popup's own), in one save
    // of config.ini with one changed() naming those that changed. False
    // when config.ini could not be saved (Settings tells why).
    bool save(Settings& settings) const;
    // The popup's always-on-top switch, saved on its own.
    static bool savePopupOnTop(Settings& settings, bool onTop);

    struct Reading {
        AlarmConfig config;
        // One run-log line per hand-edited threshold that cannot be used
        // (not a whole number, or out of range); that alarm is off.
        QStringList problems;
    };
    Reading meaning() const;

    static QString defaultSoundFileOf(const Settings& settings);

    bool operator==(const AlarmSettings&) const = default;
};
