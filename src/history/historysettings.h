#pragma once

#include "history/historytypes.h"

class Settings;

// The section "历史记录" of config.ini: how many days each kind of history
// row is kept (keys, defaults and ranges: base/settingkeys.h; a value out of
// its range reads as the default). The store prunes by it.
struct HistorySettings {
    int sampleDays = 0;
    int rollupDays = 0;
    int farmDays = 0;
    int eventDays = 0;

    static HistorySettings load(const Settings& settings);
    // One save of config.ini for all four.
    bool save(Settings& settings) const;
    HistoryRetention retention() const { return {sampleDays, rollupDays, farmDays, eventDays}; }
};
