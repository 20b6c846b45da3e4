/*
 * Fills the four retention day counts from config.ini and writes them back under the same four
 * keys in a single call.
 */
#include "history/historysettings.h"

#include "base/settings.h"

HistorySettings HistorySettings::load(const Settings& settings)
{
    namespace K = SettingKeys;
    // Filled by position, so the order here must stay that of the struct's members.
    return {settings.number(K::HistorySampleDays), settings.number(K::HistoryRollupDays),
            settings.number(K::HistoryFarmDays), settings.number(K::HistoryEventDays)};
}

bool HistorySettings::save(Settings& settings) const
{
    namespace K = SettingKeys;
    return settings.setValues({{K::HistorySampleDays, QString::number(sampleDays)},
                               {K::HistoryRollupDays, QString::number(rollupDays)},
                               {K::HistoryFarmDays, QString::number(farmDays)},
                               {K::HistoryEventDays, QString::number(eventDays)}});
}
