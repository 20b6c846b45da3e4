#include "console/settings.h"

Settings::Settings(const QString& configPath, const QString& installPath, QObject* parent)
    : QObject(parent), m_config(configPath), m_install(installPath)
{}

QString Settings::value(const QString& section, const QString& key) const
{
    // A key the operator's file holds wins even when empty: clearing a value
    // is a choice, not a gap for the installation to fill.
    if (m_config.contains(section, key))
        return m_config.value(section, key);
    return m_install.value(section, key);
}

bool Settings::flag(const QString& section, const QString& key) const
{
    return value(section, key) == On;
}

bool Settings::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString before = this->value(section, key);
    if (!m_config.setValue(section, key, value))
        return false;
    if (this->value(section, key) != before)
        emit changed(section, key);
    return true;
}

bool Settings::setFlag(const QString& section, const QString& key, bool on)
{
    return setValue(section, key, on ? On : Off);
}
