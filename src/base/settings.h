#pragma once

#include "base/inifile.h"
#include "base/settingkeys.h"

#include <QHash>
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
    // Whether config.ini or install.ini holds the key, even empty: a key held
    // nowhere takes its reader's default, while a cleared one stays cleared.
    bool contains(const SettingKey& key) const;
    // A switch: true only for "真".
    bool flag(const SettingKey& key) const;
    // Writes config.ini; false when the file could not be written. The
    // value holds for this run either way, and the first failure is told
    // through saveFailed().
    bool setValue(const SettingKey& key, const QString& value);
    bool setFlag(const SettingKey& key, bool on);

    QString configPath() const { return m_config.path(); }

signals:
    void changed(const QString& section, const QString& key);
    // Once per run of failures: the operator's words for why config.ini
    // cannot be saved. Cleared when a save works again.
    void saveFailed(const QString& message);

private:
    // Re-read on a value asked for when the operator has edited it meanwhile.
    mutable IniFile m_config;
    IniFile m_install;
    // Values whose save failed, by "section/key"; they win over the file.
    QHash<QString, QString> m_unsaved;
    bool m_failureTold = false;
};
