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
    // Defaults and ranges of the numbers: base/settingkeys.h.
    int dailyCap = 0;
    int rigUploadMinutes = 0;
    // Percent of the day's messages that the rigs of one source address may use.
    int sourceSharePercent = 0;

    // Messages a day that one source address may use: at least one.
    int sourceShare(int dailyLimit) const;

    // Without a lookup address there is no push at all.
    bool configured() const { return !lookupAddress.trimmed().isEmpty(); }

    // Numbers out of range or not numbers take their defaults.
    static PushConfig read(const Settings& settings);
};
