/*
 * Keeps both sides of the window in one setting and checks their ranges when loading, not when
 * saving.
 */
#include "help/helpsettings.h"

#include "base/settings.h"

using namespace Qt::StringLiterals;

HelpSettings HelpSettings::load(const Settings& settings)
{
    const SettingKey& key = SettingKeys::HelpWindowSize;
    const QStringList stored = settings.value(key).split(u',');
    const QStringList fallback = key.fallback.split(u',');
    // A missing or unreadable number becomes 0, below either minimum, and so takes the default;
    // "5000,700" replaces the width and keeps 700.
    const auto side = [&](qsizetype i, int min, int max) {
        const int value = stored.value(i).toInt();
        return value >= min && value <= max ? value : fallback.value(i).toInt();
    };
    return {side(0, MinWidth, MaxWidth), side(1, MinHeight, MaxHeight)};
}

bool HelpSettings::save(Settings& settings) const
{
    return settings.setValue(SettingKeys::HelpWindowSize, u"%1,%2"_s.arg(width).arg(height));
}
