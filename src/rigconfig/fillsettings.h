#pragma once

#include "base/settingkeys.h"

#include <QList>
#include <QString>

class Settings;

// The last entries of the fill windows' lines (section 批量设置), shown when
// a window opens again. The lines one fill used are saved together.
class FillSettings {
public:
    static FillSettings load(const Settings& settings);

    QString value(const SettingKey& line) const;
    void set(const SettingKey& line, const QString& value);
    // The lines set since load, in one save of config.ini; true when none was set.
    bool save(Settings& settings) const;

private:
    struct Line {
        SettingKey key;
        QString value;
        bool set = false;
    };
    QList<Line> m_lines;
};
