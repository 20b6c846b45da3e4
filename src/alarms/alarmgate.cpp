/*
 * Popup and sound each need their own setting and share the window condition.
 */
#include "alarms/alarmgate.h"

#include "alarms/alarmsettings.h"

AlarmGate::Decision AlarmGate::decide(const AlarmConfig& config, bool windowMinimised)
{
    const bool allowed = !config.taskbarOnly || windowMinimised;
    return {config.popup && allowed, config.sound && allowed};
}
