#pragma once

#include <QString>

// Files in the program folder (--data-dir) and beside the executable.
namespace ProgramFiles {

inline const QString Config = QStringLiteral("config.ini");
inline const QString Log = QStringLiteral("LanmaiMonitor.log");
// The alarm sound played when the settings name no other file.
inline const QString AlarmSound = QStringLiteral("RING.mp3");
// The push alarms' count of the day (section "day"), so a restart keeps it.
inline const QString PushCount = QStringLiteral("lanmai.ini");
// Where the simulated rigs of --demo store the updates they download.
inline const QString DemoUpdates = QStringLiteral("demo-updates");
// Beside the executable: the installation's settings, read only.
inline const QString Install = QStringLiteral("install.ini");

} // namespace ProgramFiles
