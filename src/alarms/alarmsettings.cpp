#include "alarms/alarmsettings.h"

#include "alarms/alarmtexts.h"
#include "base/programfiles.h"
#include "base/settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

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
// (no cap: any). A value that is not is off too, and said once.
std::optional<int> threshold(const SettingKey& key, const QString& text, int cap, QStringList& problems)
{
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

AlarmSettings AlarmSettings::load(const Settings& settings)
{
    return load(settings, defaultSoundFileOf(settings));
}

AlarmSettings AlarmSettings::load(const Settings& settings, const QString& defaultSoundFile)
{
    namespace K = SettingKeys;
    AlarmSettings s;
    s.taskbarOnly = settings.flag(K::AlarmTaskbarOnly);
    s.onlineAlarm = settings.flag(K::AlarmOnline);
    s.offlineAlarm = settings.flag(K::AlarmOffline);
    s.temperature = settings.value(K::AlarmTemperature);
    s.hashrateH = settings.value(K::AlarmHashrateH);
    s.hashrateMh = settings.value(K::AlarmHashrateMh);
    s.sound = settings.flag(K::AlarmSoundOn);
    s.defaultSoundFile = defaultSoundFile;
    // A path cleared by hand stays cleared in the window; the sound falls back.
    s.soundFile =
        settings.contains(K::AlarmSoundFile) ? settings.value(K::AlarmSoundFile) : s.defaultSoundFile;
    s.popup = settings.flag(K::AlarmPopupOn);
    s.popupSeconds = settings.value(K::AlarmPopupSeconds);
    s.popupOnTop = settings.flag(K::AlarmPopupOnTop);
    return s;
}

bool AlarmSettings::save(Settings& settings) const
{
    namespace K = SettingKeys;
    // One save for the whole group: a crash or a full disk leaves all of it
    // old or all new, and the rules read it once.
    return settings.setValues({
        {K::AlarmTaskbarOnly, Settings::flagText(taskbarOnly)},
        {K::AlarmOnline, Settings::flagText(onlineAlarm)},
        {K::AlarmOffline, Settings::flagText(offlineAlarm)},
        {K::AlarmTemperature, temperature},
        {K::AlarmHashrateH, hashrateH},
        {K::AlarmHashrateMh, hashrateMh},
        {K::AlarmSoundOn, Settings::flagText(sound)},
        {K::AlarmSoundFile, soundFile},
        {K::AlarmPopupOn, Settings::flagText(popup)},
        {K::AlarmPopupSeconds, popupSeconds},
    });
}

bool AlarmSettings::savePopupOnTop(Settings& settings, bool onTop)
{
    return settings.setFlag(SettingKeys::AlarmPopupOnTop, onTop);
}

AlarmSettings::Reading AlarmSettings::meaning() const
{
    namespace K = SettingKeys;
    Reading r;
    AlarmConfig& c = r.config;
    c.taskbarOnly = taskbarOnly;
    c.onlineAlarm = onlineAlarm;
    c.offlineAlarm = offlineAlarm;
    c.sound = sound;
    c.popup = popup;
    c.popupOnTop = popupOnTop;
    c.temperatureLimit = threshold(K::AlarmTemperature, temperature, 0, r.problems).value_or(0);
    c.hashrateLimitH = threshold(K::AlarmHashrateH, hashrateH, AlarmConfig::HashrateHCap, r.problems);
    c.hashrateLimitMh = threshold(K::AlarmHashrateMh, hashrateMh, AlarmConfig::HashrateMhCap, r.problems);
    const QString path = soundFile.trimmed();
    c.soundFile = path.isEmpty() ? defaultSoundFile : path;
    c.popupSeconds = wholeNumber(popupSeconds).value_or(0);
    return r;
}

QString AlarmSettings::defaultSoundFileOf(const Settings& settings)
{
    return QDir(QFileInfo(settings.configPath()).absolutePath()).filePath(ProgramFiles::AlarmSound);
}
