#pragma once

#include <QMetaObject>

#include <functional>

class QObject;
class Settings;

// The main window's switch of section 监控器: start with the system. The
// diskless switch belongs to the monitoring service, the maker's details
// to ProductInfo.
struct ConsoleSettings {
    bool startWithSystem = false;

    static ConsoleSettings load(const Settings& settings);
    // False when config.ini could not be saved (Settings tells why).
    bool save(Settings& settings) const;
    // Runs changed, in context, after each save that changed 开机启动 or
    // 官网地址, whoever saved it.
    static QMetaObject::Connection onChange(Settings& settings, QObject* context,
                                            std::function<void()> changed);
};
