#include "alarms/alarmsettings.h"

#include "alarms/alarmtexts.h"
#include "base/programfiles.h"
#include "base/settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool flagOr(const Settings& settings, const SettingKey& key, bool absent)
{
    return settings.contains(key) ? settings.flag(key) : absent;
}

// A whole number of digits only ("+5", "8.5", "-5" are not).
std::optional<int> wholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() ||
        !std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A threshold: empty is off; anything else must be a whole number below cap
// (no cap: 0 when absent). A value that is not is off too, and said once.
std::optional<int> threshold(const Settings& settings, const SettingKey& key, int cap, QStringList& problems)
{
    const QString text = settings.value(key);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<int> value = wholeNumber(text);
    if (!value || (cap > 0 && *value >= cap)) {
        problems << AlarmTexts::BadSetting.arg(key.key, text);
        return std::nullopt;
    }
    return value;
}

} // namespace

AlarmSettings::AlarmSettings(Settings& settings) : m_settings(settings) {}

AlarmSettings::Reading AlarmSettings::read() const
{
    namespace K = SettingKeys;
    Reading r;
    AlarmConfig& c = r.config;
    const AlarmConfig defaults;
    c.taskbarOnly = flagOr(m_settings, K::AlarmTaskbarOnly, defaults.taskbarOnly);
    c.onlineAlarm = flagOr(m_settings, K::AlarmOnline, defaults.onlineAlarm);
    c.offlineAlarm = flagOr(m_settings, K::AlarmOffline, defaults.offlineAlarm);
    c.sound = flagOr(m_settings, K::AlarmSoundOn, defaults.sound);
    c.popup = flagOr(m_settings, K::AlarmPopupOn, defaults.popup);
    c.popupOnTop = flagOr(m_settings, K::AlarmPopupOnTop, defaults.popupOnTop);

    if (m_settings.contains(K::AlarmTemperature))
        c.temperatureLimit = threshold(m_settings, K::AlarmTemperature, 0, r.problems).value_or(0);
    c.hashrateLimitH = threshold(m_settings, K::AlarmHashrateH, AlarmConfig::HashrateHCap, r.problems);
    c.hashrateLimitMh = threshold(m_settings, K::AlarmHashrateMh, AlarmConfig::HashrateMhCap, r.problems);

    const QString sound = m_settings.value(K::AlarmSoundFile).trimmed();
    c.soundFile = sound.isEmpty() ? defaultSoundFile() : sound;
    if (m_settings.contains(K::AlarmPopupSeconds))
        c.popupSeconds = wholeNumber(m_settings.value(K::AlarmPopupSeconds)).value_or(0);
    return r;
}

bool AlarmSettings::write(const AlarmConfig& c)
{
    namespace K = SettingKeys;
    const auto number = [](const std::optional<int>& v) {
        return v ? QString::number(*v) : QString();
    };
    // One save for the whole group: the file holds all of it or none.
    return m_settings.setValues({
        {K::AlarmTaskbarOnly, Settings::flagText(c.taskbarOnly)},
        {K::AlarmOnline, Settings::flagText(c.onlineAlarm)},
        {K::AlarmOffline, Settings::flagText(c.offlineAlarm)},
        {K::AlarmTemperature, QString::number(c.temperatureLimit)},
        {K::AlarmHashrateH, number(c.hashrateLimitH)},
        {K::AlarmHashrateMh, number(c.hashrateLimitMh)},
        {K::AlarmSoundOn, Settings::flagText(c.sound)},
        {K::AlarmSoundFile, c.soundFile},
        {K::AlarmPopupOn, Settings::flagText(c.popup)},
        {K::AlarmPopupSeconds, QString::number(c.popupSeconds)},
        {K::AlarmPopupOnTop, Settings::flagText(c.popupOnTop)},
    });
}

QString AlarmSettings::defaultSoundFile() const
{
    return QDir(QFileInfo(m_settings.configPath()).absolutePath()).filePath(ProgramFiles::AlarmSound);
}

bool AlarmSettings::isAlarmSection(const QString& section)
{
    return section.compare(SettingKeys::SectionAlarms, Qt::CaseInsensitive) == 0;
}
