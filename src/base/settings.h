#pragma once

#include "base/inifile.h"
#include "base/settingkeys.h"

#include <QHash>
#include <QList>
#include <QObject>

// One key with the value to store.
struct SettingValue {
    SettingKey key;
    QString value;
};

// The monitor's settings: config.ini in the program folder, layered over the
// installation's defaults (install.ini beside the executable, read only).
// Installation values (service addresses, the default restore password, the
// chat-group number, the web site) live there, never in the code.
class Settings : public QObject {
    Q_OBJECT
public:
    Settings(const QString& configPath, const QString& installPath, QObject* parent = nullptr);

    static inline const QString& On = SettingKeys::On;
    static inline const QString& Off = SettingKeys::Off;

    // config.ini first (as it is on disk now), then install.ini, then the
    // key's default from its table (base/settingkeys.h).
    QString value(const SettingKey& key) const;
    // True when config.ini or install.ini holds the key, even with an empty
    // value: an absent key takes its reader's default, an empty one is a choice.
    bool contains(const SettingKey& key) const;
    // A switch: true only for "真".
    bool flag(const SettingKey& key) const;
    // A number key: the stored whole number when it lies in the key's range,
    // else its default.
    int number(const SettingKey& key) const;
    // Writes config.ini; false when the file could not be written. The
    // value holds for this run either way, and the first failure is told
    // through saveFailed().
    bool setValue(const SettingKey& key, const QString& value);
    bool setFlag(const SettingKey& key, bool on);
    // Writes the keys of one window's 保存 with one save of config.ini, so
    // the file holds all of them or none, and one changed() names them all.
    bool setValues(const QList<SettingValue>& values);
    static QString flagText(bool on) { return on ? On : Off; }

    QString configPath() const { return m_config.path(); }
    // Times config.ini was written in this run (one per save that changed it).
    int writes() const { return m_config.saves(); }
    // When config.ini exists but could not be read at start: what the
    // operator reads (the file, why, defaults in use, nothing saved). Empty
    // when it was read.
    QString startProblem() const;

    // For listeners of changed(): whether keys hold key, or a key of section.
    static bool touches(const QList<SettingKey>& keys, const SettingKey& key);
    static bool touchesSection(const QList<SettingKey>& keys, const QString& section);

signals:
    // The keys whose value changed with one write.
    void changed(const QList<SettingKey>& keys);
    // Once per run of failures: the operator's words for why config.ini
    // cannot be saved. Cleared when a save works again.
    void saveFailed(const QString& message);
    // Once: a save made config.ini readable by its owner alone.
    void madePrivate(const QString& message);

private:
    // Re-read on a value asked for when the operator has edited it meanwhile.
    mutable IniFile m_config;
    IniFile m_install;
    // Values whose save failed, by "section/key"; they win over the file.
    QHash<QString, QString> m_unsaved;
    bool m_failureTold = false;
    bool m_privateTold = false;
    QString m_startProblem;
};
