#pragma once

#include "base/inifile.h"
#include "base/settingkeys.h"

#include <QObject>

// The monitor's settings: config.ini in the program folder, layered over the
// installation's defaults (install.ini beside the executable, read only).
// Installation values (service addresses, the default restore password, the
// chat-group number, the web site) live there, never in the code.
class Settings : public QObject {
    Q_OBJECT
public:
    Settings(const QString& configPath, const QString& installPath, QObject* parent = nullptr);

    static inline const QString On = QStringLiteral("真");
    static inline const QString Off = QStringLiteral("假");

    // config.ini first (as it is on disk now), then install.ini, then empty.
    QString value(const SettingKey& key) const;
    // A switch: true only for "真".
    bool flag(const SettingKey& key) const;
    // Writes config.ini; false when the file could not be written.
    bool setValue(const SettingKey& key, const QString& value);
    bool setFlag(const SettingKey& key, bool on);

    QString configPath() const { return m_config.path(); }

signals:
    void changed(const QString& section, const QString& key);

private:
    // Re-read on a value asked for when the operator has edited it meanwhile.
    mutable IniFile m_config;
    IniFile m_install;
};
