/*
 * Copies the start-with-the-system flag between Settings and a plain value, and filters change
 * notices down to the two keys the window shows.
 */
#include "console/consolesettings.h"

#include "base/settings.h"

ConsoleSettings ConsoleSettings::load(const Settings& settings)
{
    return {settings.flag(SettingKeys::StartWithSystem)};
}

bool ConsoleSettings::save(Settings& settings) const
{
    return settings.setFlag(SettingKeys::StartWithSystem, startWithSystem);
}

QMetaObject::Connection ConsoleSettings::onChange(Settings& settings, QObject* context,
                                                  std::function<void()> changed)
{
    // The connection ends when context or settings is destroyed, so changed may capture context.
    // One save touching both keys runs it once.
    return QObject::connect(&settings, &Settings::changed, context,
                            [changed = std::move(changed)](const QList<SettingKey>& keys) {
                                if (Settings::touches(keys, SettingKeys::StartWithSystem) ||
                                    Settings::touches(keys, SettingKeys::Website))
                                    changed();
                            });
}
