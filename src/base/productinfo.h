#pragma once

#include <QString>

class Settings;

// The maker's details that the installation supplies (section 监控器 of
// install.ini, overridable in config.ini), trimmed: the about window's
// lines, the status bar's chat group and the site 访问官网 opens.
struct ProductInfo {
    QString website;
    QString weibo;
    QString email;
    QString chatGroup;
    QString rightsHolder;
    QString aboutWarning;

    static ProductInfo load(const Settings& settings);
};
