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

QString logLine(const AlarmNotice& notice)
{
    if (notice.hasPopup()) {
        QString text = notice.text;
        return notice.title + AlarmTexts::LogSeparator + text.remove(AlarmTexts::LineBreak);
    }
    return notice.first + AlarmTexts::LogSeparator + notice.content;
}

QString temperatureRecovered(const QString& rig, int gpu, const QString& value)
{
    return gpuOf(rig, gpu) + AlarmTexts::TemperatureRecovered + value;
}

QString hashrateRecovered(const QString& rig, int gpu, const QString& value, const QString& unit)
{
    return gpuOf(rig, gpu) + AlarmTexts::HashrateRecovered + value + unit;
}

} // namespace AlarmNotices
