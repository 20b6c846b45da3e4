#pragma once

#include "alarms/alarmkind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One alarm with every text it is shown, pushed and logged with. A notice has
// popup texts (title, text), push texts (first, content, remark) or both; the
// factory functions below fill them, so each text is built in one place.
struct AlarmNotice {
    AlarmKind kind = AlarmKind::Online;
    QString rig;   // the rig's name (miner, or IP); for a silent push all names joined
    int gpu = -1;  // GPU index for Temperature and Hashrate
    QString value; // the reading as the rig sent it
    QString limit; // the threshold it crossed
    QDateTime time;
    // The source addresses of the rigs it names (a push is charged to them);
    // empty for the monitor fault.
    QStringList sources;
    // Alarms it stands for: a gathered push counts every notice in it.
    int alarms = 1;

    // Popup.
    QString title;
    QString text;  // may hold "\r\n"
    QString brief; // one-line form where the popup text has one (lists, tooltips)
    // Push.
    QString first;
    QString content;
    QString remark;

    // How the popup and sound are to be presented; set by the rules from the
    // settings and the gate when the notice goes to the presenter.
    bool showPopup = false;
    bool playSound = false;
    int popupSeconds = 0; // 0: the popup stays until closed
    bool popupOnTop = false;
    QString soundFile;

    bool hasPopup() const { return !title.isEmpty(); }
    bool hasPush() const { return !first.isEmpty(); }
    AlarmPicture picture() const { return pictureOf(kind); }
};

// The notices, by kind. `time` is when the rules raise them.
namespace AlarmNotices {

AlarmNotice online(const QString& rig, const QDateTime& time);
AlarmNotice offline(const QString& rig, const QDateTime& time);
// The popup for one silent rig; the push for all rigs of one check is silentPush().
AlarmNotice silent(const QString& rig, const QDateTime& time);
AlarmNotice silentPush(const QStringList& rigs, const QDateTime& time);
AlarmNotice longOffline(const QString& rig, const QDateTime& time);
AlarmNotice temperature(const QString& rig, int gpu, const QString& value, int limit, const QDateTime& time);
// unit: "H/s" or "Mh/s", as the rig's coin counts.
AlarmNotice hashrate(const QString& rig, int gpu, const QString& value, const QString& unit, int limit,
                     const QDateTime& time);
AlarmNotice monitorFault(const QDateTime& time);
// One push for several push notices of one kind (and limit) raised together,
// in the form of the silent push: the rigs' parts joined by "、", the common
// end once. At most MaxGatheredParts parts are named, then how many more.
AlarmNotice gathered(const QList<AlarmNotice>& notices);
constexpr int MaxGatheredParts = 10;

// The run-log line of a notice: its title and text (or push first line and
// content) on one line.
QString logLine(const AlarmNotice& notice);
// Run-log lines when a GPU is back within its limit.
QString temperatureRecovered(const QString& rig, int gpu, const QString& value);
QString hashrateRecovered(const QString& rig, int gpu, const QString& value, const QString& unit);
// The line the history keeps when a GPU's episode ends because its threshold was switched off.
QString episodeSwitchedOff(const QString& rig, int gpu);

} // namespace AlarmNotices
