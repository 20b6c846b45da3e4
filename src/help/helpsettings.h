#pragma once

class Settings;

// The help window's size as the operator left it (帮助/窗口大小,
// "width,height"). A size out of reason takes the default, each side alone.
struct HelpSettings {
    static constexpr int MinWidth = 400, MaxWidth = 4000;
    static constexpr int MinHeight = 300, MaxHeight = 3000;

    int width = 0;
    int height = 0;

    static HelpSettings load(const Settings& settings);
    bool save(Settings& settings) const;
};
