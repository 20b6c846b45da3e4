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

    static constexpr int DefaultDailyCap = 100;
    static constexpr int MaxDailyCap = 10000;
    static constexpr int DefaultRigUploadMinutes = 10;
    static constexpr int MaxRigUploadMinutes = 1440;

    // Without a lookup address there is no push at all.
    bool configured() const { return !lookupAddress.trimmed().isEmpty(); }

    // Numbers out of range or not numbers take their defaults.
    static PushConfig read(const Settings& settings);
};
