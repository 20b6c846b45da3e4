#include "base/settings.h"

#include "base/basetexts.h"

#include <QDir>

namespace {

QString unsavedKey(const SettingKey& key)
{
    return key.section + u'/' + key.key;
}

} // namespace

Settings::Settings(const QString& configPath, const QString& installPath, QObject* parent)
    : QObject(parent), m_config(configPath), m_install(installPath)
{}

QString Settings::value(const SettingKey& key) const
{
    if (const auto unsaved = m_unsaved.constFind(unsavedKey(key)); unsaved != m_unsaved.cend())
        return *unsaved;
    m_config.reloadIfChanged();
    // A key the operator's file holds wins even when empty: clearing a value
    // is a choice, not a gap for the installation to fill.
    if (m_config.contains(key.section, key.key))
        return m_config.value(key.section, key.key);
    return m_install.value(key.section, key.key);
}

bool Settings::contains(const SettingKey& key) const
{
    if (m_unsaved.contains(unsavedKey(key)))
        return true;
    m_config.reloadIfChanged();
    return m_config.contains(key.section, key.key) || m_install.contains(key.section, key.key);
}

bool Settings::flag(const SettingKey& key) const
{
    return value(key) == On;
}

bool Settings::setValue(const SettingKey& key, const QString& value)
{
    const QString before = this->value(key);
    const bool saved = m_config.setValue(key.section, key.key, value);
    if (saved) {
        m_unsaved.remove(unsavedKey(key));
        m_failureTold = false;
    } else {
        // What the operator chose holds until the program ends; the file,
        // which may hold more than we could read, stays as it is.
        m_unsaved.insert(unsavedKey(key), value);
        if (!m_failureTold) {
            m_failureTold = true;
            const QString reason =
                m_config.isReadable() ? BaseTexts::SettingsUnwritable : BaseTexts::SettingsUnreadable;
            emit saveFailed(BaseTexts::SettingsNotSaved.arg(QDir::toNativeSeparators(configPath()), reason));
        }
    }
    if (this->value(key) != before)
        emit changed(key.section, key.key);
    return saved;
}

bool Settings::setFlag(const SettingKey& key, bool on)
{
    return setValue(key, on ? On : Off);
}
