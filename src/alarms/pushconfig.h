#pragma once

#include <QString>

class Settings;

// The push service as the installation (install.ini, overridable in
// config.ini, section 推送服务) describes it. docs/push-service.md gives the
// requests each address answers.
struct PushConfig {
    QString lookupAddress;
    QString registerAddress;
    QString tokenAddress;
    QString templateAddress;
    QString customerAddress;
    QString countAddress;
    QString summaryAddress;
    QString rigAddress;
    QString followAddress; // what the binding window's QR code leads to
    QString accessKey;
    QString templateId;
    QString customerAccount;
    int dailyCap = DefaultDailyCap;
    int rigUploadMinutes = DefaultRigUploadMinutes;
    // A rig's alarms are pushed once it has been online this long.
    int settleSeconds = DefaultSettleSeconds;
    // Percent of the day's messages that the rigs of one source address may use.
    int sourceSharePercent = DefaultSourceSharePercent;

    static constexpr int DefaultDailyCap = 100;
    static constexpr int MaxDailyCap = 10000;
    static constexpr int DefaultRigUploadMinutes = 10;
    static constexpr int MaxRigUploadMinutes = 1440;
    // One report interval of the agent (10 s) and a minute.
    static constexpr int DefaultSettleSeconds = 70;
    static constexpr int MaxSettleSeconds = 86400;
    static constexpr int DefaultSourceSharePercent = 20;

    // Messages a day that one source address may use: at least one.
    int sourceShare(int dailyLimit) const;

    // Without a lookup address there is no push at all.
    bool configured() const { return !lookupAddress.trimmed().isEmpty(); }

    // Numbers out of range or not numbers take their defaults.
    static PushConfig read(const Settings& settings);
};
