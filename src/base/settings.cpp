#include "base/settings.h"

Settings::Settings(const QString& configPath, const QString& installPath, QObject* parent)
    : QObject(parent), m_config(configPath), m_install(installPath)
{}

QString Settings::value(const SettingKey& key) const
{
    m_config.reloadIfChanged();
    // A key the operator's file holds wins even when empty: clearing a value
    // is a choice, not a gap for the installation to fill.
    if (m_config.contains(key.section, key.key))
        return m_config.value(key.section, key.key);
    return m_install.value(key.section, key.key);
}

bool Settings::flag(const SettingKey& key) const
{
    return value(key) == On;
}

bool Settings::setValue(const SettingKey& key, const QString& value)
{
    const QString before = this->value(key);
    if (!m_config.setValue(key.section, key.key, value))
        return false;
    if (this->value(key) != before)
        emit changed(key.section, key.key);
    return true;
}

bool Settings::setFlag(const SettingKey& key, bool on)
{
    return setValue(key, on ? On : Off);
}
