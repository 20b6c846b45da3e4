#pragma once

#include <QString>

// The alarms' own words, each written once here.
namespace AlarmTexts {

// Run-log entry, once, when this computer cannot play the alarm sound; the
// reason follows. Alarms still show and are logged.
inline const QString SoundUnavailable = QStringLiteral("告警声音无法播放，本次运行不再播放声音：");
// Reasons.
inline const QString SoundCheckCrashed = QStringLiteral("系统的音频组件出错");
inline const QString SoundCheckTimedOut = QStringLiteral("音频组件无响应");
inline const QString SoundCheckMissing = QStringLiteral("找不到声音检查程序");
inline const QString SoundFileMissing = QStringLiteral("找不到声音文件 ");

} // namespace AlarmTexts
