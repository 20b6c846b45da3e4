/*
 * Builds alarm notices by joining fixed phrases from AlarmTexts with the rig name, GPU index,
 * reading and limit. Which texts a factory leaves empty matters: hasPopup() tests the title and
 * hasPush() the first line, and the rules route a notice by those. gathered() folds several
 * notices into one push by splitting each content with pushParts(), so the wording there is tied
 * to the factories. Nothing here keeps state, and the caller supplies the time.
 */
#include "alarms/alarmnotice.h"

#include "alarms/alarmtexts.h"

namespace AlarmNotices {

namespace {

AlarmNotice make(AlarmKind kind, const QString& rig, const QDateTime& time)
{
    AlarmNotice n;
    n.kind = kind;
    n.rig = rig;
    n.time = time;
    return n;
}

QString gpuOf(const QString& rig, int gpu)
{
    return rig + AlarmTexts::GpuLabel + QString::number(gpu);
}

QString pushGpuOf(const QString& rig, int gpu)
{
    return rig + AlarmTexts::PushGpuLabel + QString::number(gpu);
}

} // namespace

AlarmNotice online(const QString& rig, const QDateTime& time)
{
    AlarmNotice n = make(AlarmKind::Online, rig, time);
    n.title = AlarmTexts::OnlineTitle;
    n.text = rig + AlarmTexts::LineBreak + AlarmTexts::CameOnline;
    return n;
}

AlarmNotice offline(const QString& rig, const QDateTime& time)
{
    AlarmNotice n = make(AlarmKind::Offline, rig, time);
    n.title = AlarmTexts::OfflineTitle;
    n.text = AlarmTexts::MinerLabel + rig + AlarmTexts::LineBreak + AlarmTexts::Disconnected;
    return n;
}

AlarmNotice silent(const QString& rig, const QDateTime& time)
{
    AlarmNotice n = make(AlarmKind::Silent, rig, time);
    n.title = AlarmTexts::OfflineTitle;
    n.text = rig + AlarmTexts::LineBreak + AlarmTexts::SilentLine;
    n.brief = rig + AlarmTexts::SilentLine;
    return n;
}

AlarmNotice silentPush(const QStringList& rigs, const QDateTime& time)
{
    // No title is set, so hasPopup() is false and logLine() uses first and content. rig holds the
    // joined names, which pushParts() later returns as one part.
    AlarmNotice n = make(AlarmKind::Silent, rigs.join(AlarmTexts::SilentNameSeparator), time);
    n.first = AlarmTexts::SilentFirst;
    n.content = n.rig + AlarmTexts::SilentContent;
    n.remark = AlarmTexts::SilentRemark;
    return n;
}

AlarmNotice longOffline(const QString& rig, const QDateTime& time)
{
    AlarmNotice n = make(AlarmKind::LongOffline, rig, time);
    n.title = AlarmTexts::OfflineTitle;
    // The comma after the break separates name and sentence once logLine() has removed the break.
    n.text = rig + AlarmTexts::LineBreak + u',' + AlarmTexts::LongOfflineLine + AlarmTexts::LongOfflineEnd;
    n.brief = AlarmTexts::LongOfflineLine;
    n.first = AlarmTexts::LongOfflineFirst;
    n.content = rig + AlarmTexts::FullComma + AlarmTexts::LongOfflineLine;
    n.remark = AlarmTexts::LongOfflineRemark;
    return n;
}

AlarmNotice temperature(const QString& rig, int gpu, const QString& value, int limit, const QDateTime& time)
{
    AlarmNotice n = make(AlarmKind::Temperature, rig, time);
    n.gpu = gpu;
    n.value = value;
    n.limit = QString::number(limit);
    n.title = AlarmTexts::TemperatureTitle;
    n.text =
        gpuOf(rig, gpu) + AlarmTexts::CurrentTemperature + value + AlarmTexts::AboveTemperature + n.limit;
    n.brief = AlarmTexts::TemperatureLine;
    n.first = AlarmTexts::TemperatureFirst;
    n.content = pushGpuOf(rig, gpu) + AlarmTexts::PushTemperatureNow + value +
                AlarmTexts::PushAboveTemperature + n.limit;
    n.remark = AlarmTexts::TemperatureRemark;
    return n;
}

AlarmNotice hashrate(const QString& rig, int gpu, const QString& value, const QString& unit, int limit,
                     const QDateTime& time)
{
    AlarmNotice n = make(AlarmKind::Hashrate, rig, time);
    n.gpu = gpu;
    n.value = value;
    n.limit = QString::number(limit);
    n.title = AlarmTexts::HashrateTitle;
    // The unit appears in the popup text only; the push content gives bare numbers, and
    // pushParts() has no unit to rebuild from.
    n.text =
        gpuOf(rig, gpu) + AlarmTexts::CurrentHashrate + value + unit + AlarmTexts::BelowHashrate + n.limit;
    n.first = AlarmTexts::HashrateFirst;
    n.content =
        pushGpuOf(rig, gpu) + AlarmTexts::PushHashrateNow + value + AlarmTexts::PushBelowHashrate + n.limit;
    n.remark = AlarmTexts::HashrateRemark;
    return n;
}

AlarmNotice monitorFault(const QDateTime& time)
{
    AlarmNotice n = make(AlarmKind::MonitorFault, QString(), time);
    // The popup says what the push says: there is no shorter way to put it.
    n.title = AlarmTexts::MonitorFaultFirst;
    n.text = AlarmTexts::MonitorFaultContent;
    n.first = AlarmTexts::MonitorFaultFirst;
    n.content = AlarmTexts::MonitorFaultContent;
    n.remark = AlarmTexts::MonitorFaultRemark;
    return n;
}

namespace {

// A push's content as the part that names the rig and the end that all
// notices of its kind and limit share.
std::pair<QString, QString> pushParts(const AlarmNotice& n)
{
    // Part and end must join to exactly the content the factory wrote, so change both together.
    // For rig A, GPU 2, value 85 and limit 80, the part runs through 85 and the end holds the
    // wording and 80.
    switch (n.kind) {
    case AlarmKind::Silent:
        return {n.rig, AlarmTexts::SilentContent};
    case AlarmKind::LongOffline:
        return {n.rig, AlarmTexts::FullComma + AlarmTexts::LongOfflineLine};
    case AlarmKind::Temperature:
        return {pushGpuOf(n.rig, n.gpu) + AlarmTexts::PushTemperatureNow + n.value,
                AlarmTexts::PushAboveTemperature + n.limit};
    case AlarmKind::Hashrate:
        return {pushGpuOf(n.rig, n.gpu) + AlarmTexts::PushHashrateNow + n.value,
                AlarmTexts::PushBelowHashrate + n.limit};
    case AlarmKind::Online:
    case AlarmKind::Offline:
    case AlarmKind::MonitorFault:
        break;
    }
    return {n.content, QString()};
}

} // namespace

AlarmNotice gathered(const QList<AlarmNotice>& notices)
{
    Q_ASSERT(!notices.isEmpty());
    // The copy supplies kind, time, first line, remark and limit, so the list must hold at least
    // one notice.
    AlarmNotice n = notices.first();
    if (notices.size() == 1 || n.kind == AlarmKind::MonitorFault)
        return n;
    QStringList parts;
    QStringList rigs;
    QString tail;
    int alarms = 0;
    for (const AlarmNotice& each : notices) {
        const auto [part, end] = pushParts(each);
        // Past ten parts the loop still gathers rigs, sources and alarms; 12 notices name ten
        // parts and GatheredMore receives 12, the full count.
        if (parts.size() < MaxGatheredParts)
            parts << part;
        // The last end wins, which is right only while all notices share kind and limit.
        tail = end;
        rigs << each.rig;
        alarms += each.alarms;
        // Two alarms from one rig leave one address here, though its name stands twice in rigs.
        for (const QString& source : each.sources) {
            if (!n.sources.contains(source))
                n.sources << source;
        }
    }
    n.rig = rigs.join(AlarmTexts::SilentNameSeparator);
    n.gpu = -1;
    n.value.clear();
    n.alarms = alarms;
    n.content = parts.join(AlarmTexts::SilentNameSeparator);
    if (notices.size() > MaxGatheredParts)
        n.content += AlarmTexts::GatheredMore.arg(notices.size());
    n.content += tail;
    return n;
}

QString logLine(const AlarmNotice& notice)
{
    // Popup texts win when present; otherwise the push texts serve, as after raise() has emptied
    // the popup ones. The copy is needed because remove() changes the string in place.
    if (notice.hasPopup()) {
        QString text = notice.text;
        return notice.title + AlarmTexts::LogSeparator + text.remove(AlarmTexts::LineBreak);
    }
    return notice.first + AlarmTexts::LogSeparator + notice.content;
}

// Recoveries are plain strings, not notices, so the rules give them to the run log and the episode
// signal, with no popup or push.
QString temperatureRecovered(const QString& rig, int gpu, const QString& value)
{
    return gpuOf(rig, gpu) + AlarmTexts::TemperatureRecovered + value;
}

QString hashrateRecovered(const QString& rig, int gpu, const QString& value, const QString& unit)
{
    return gpuOf(rig, gpu) + AlarmTexts::HashrateRecovered + value + unit;
}

QString episodeSwitchedOff(const QString& rig, int gpu)
{
    return gpuOf(rig, gpu) + AlarmTexts::EpisodeSwitchedOff;
}

} // namespace AlarmNotices
