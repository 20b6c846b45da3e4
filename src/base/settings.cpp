/*
 * Answers each read from layers: values whose save failed, then config.ini, then install.ini, then
 * the key's default. Every write ends in setValues, which saves once, updates the unsaved layer by
 * the outcome and compares readings from before and after to decide which keys to announce.
 */
#include "base/settings.h"

#include "base/basetexts.h"

#include <QDir>

#include <algorithm>

namespace {

QString unsavedKey(const SettingKey& key)
{
    return key.section + u'/' + key.key;
}

} // namespace

Settings::Settings(const QString& configPath, const QString& installPath, QObject* parent)
    : QObject(parent), m_config(configPath), m_install(installPath)
{
    // No listener can be connected while the constructor runs, so the message is kept for
    // startProblem instead of being emitted.
    if (!m_config.isReadable()) {
        m_startProblem = BaseTexts::SettingsUnreadableAtStart.arg(QDir::toNativeSeparators(configPath),
                                                                  m_config.readProblem());
    }
}

QString Settings::startProblem() const
{
    return m_startProblem;
}

QString Settings::value(const SettingKey& key) const
{
    // Hides the file's value, even one edited since, until a later save of this key works.
    if (const auto unsaved = m_unsaved.constFind(unsavedKey(key)); unsaved != m_unsaved.cend())
        return *unsaved;
    m_config.reloadIfChanged();
    // A key the operator's file holds wins even when empty: clearing a value
    // is a choice, not a gap for the installation to fill.
    if (m_config.contains(key.section, key.key))
        return m_config.value(key.section, key.key);
    if (m_install.contains(key.section, key.key))
        return m_install.value(key.section, key.key);
    return key.fallback;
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
    // The match is exact and untrimmed: "1" or "true" in the file reads as off.
    return value(key) == On;
}

int Settings::number(const SettingKey& key) const
{
    bool ok = false;
    const int stored = value(key).trimmed().toInt(&ok);
    // With range 1 to 100 and default 20, "150", "abc" and an empty text all give 20.
    return ok && stored >= key.min && stored <= key.max ? stored : key.fallback.toInt();
}

bool Settings::setValue(const SettingKey& key, const QString& value)
{
    return setValues({{key, value}});
}

bool Settings::setFlag(const SettingKey& key, bool on)
{
    return setValue(key, flagText(on));
}

bool Settings::setValues(const QList<SettingValue>& values)
{
    QStringList before;
    QList<IniFile::Entry> entries;
    for (const SettingValue& v : values) {
        // Must be read before the save. It goes through all layers, so storing text equal to the
        // default in effect is not announced as a change.
        before << value(v.key);
        entries.append({v.key.section, v.key.key, v.value});
    }
    const bool saved = m_config.setValues(entries);
    if (saved) {
        // The file holds these now; copies left here would go on hiding later edits of it.
        for (const SettingValue& v : values)
            m_unsaved.remove(unsavedKey(v.key));
        m_failureTold = false;
        if (m_config.takeMadePrivate() && !m_privateTold) {
            m_privateTold = true;
            emit madePrivate(BaseTexts::SettingsMadePrivate + QDir::toNativeSeparators(configPath()));
        }
    } else {
        // What the operator chose holds until the program ends; the file,
        // which may hold more than we could read, stays as it is.
        for (const SettingValue& v : values)
            m_unsaved.insert(unsavedKey(v.key), v.value);
        if (!m_failureTold) {
            m_failureTold = true;
            QString reason = m_config.saveProblem();
            if (reason.isEmpty()) // a name the file cannot hold
                reason = BaseTexts::SettingsUnwritable;
            emit saveFailed(BaseTexts::SettingsNotSaved.arg(QDir::toNativeSeparators(configPath()), reason));
        }
    }
    QList<SettingKey> changedKeys;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A failed save counts as a change too, since value now answers from m_unsaved. The
        // touches test keeps a key given twice from being listed twice.
        if (value(values[i].key) != before[i] && !touches(changedKeys, values[i].key))
            changedKeys.append(values[i].key);
    }
    // Comes last, so a listener that calls value gets the new text.
    if (!changedKeys.isEmpty())
        emit changed(changedKeys);
    return saved;
}

bool Settings::touches(const QList<SettingKey>& keys, const SettingKey& key)
{
    return std::any_of(keys.cbegin(), keys.cend(),
                       [&key](const SettingKey& k) { return key.matches(k.section, k.key); });
}

bool Settings::touchesSection(const QList<SettingKey>& keys, const QString& section)
{
    return std::any_of(keys.cbegin(), keys.cend(), [&section](const SettingKey& k) {
        return k.section.compare(section, Qt::CaseInsensitive) == 0;
    });
}
