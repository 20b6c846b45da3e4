#include "alarms/alarmrules.h"

#include "alarms/alarmchannels.h"
#include "alarms/alarmgate.h"
#include "alarms/gpureadings.h"
#include "base/clock.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/coinunits.h"
#include "riglink/commandbatch.h"

#include <QTimer>

AlarmRules::AlarmRules(RigRegistry& registry, Settings& settings, const Clock& clock, RunLog& log,
                       AlarmPresenter* presenter, PushSink* push, WindowMinimised windowMinimised,
                       QObject* parent)
    : QObject(parent), m_registry(registry), m_settings(settings), m_clock(clock), m_log(log),
      m_presenter(presenter), m_push(push), m_windowMinimised(std::move(windowMinimised))
{
    reloadSettings();
    connect(&settings, &Settings::changed, this, [this](const QList<SettingKey>& keys) {
        if (Settings::touchesSection(keys, SettingKeys::SectionAlarms))
            reloadSettings();
    });
    connect(&registry, &RigRegistry::rigOnline, this, &AlarmRules::onOnline);
    connect(&registry, &RigRegistry::rigOffline, this, &AlarmRules::onOffline);
    connect(&registry, &RigRegistry::rigSilent, this, &AlarmRules::onSilent);
    connect(&registry, &RigRegistry::rigRemoved, this, &AlarmRules::onRemoved);
    connect(&registry, &RigRegistry::rigsChanged, this, &AlarmRules::onChanged);
    connect(&registry, &RigRegistry::onlineCountChanged, this, &AlarmRules::onOnlineCount);
}

AlarmRules::~AlarmRules() = default;

void AlarmRules::reloadSettings()
{
    const AlarmSettings::Reading reading = m_settings.read();
    m_config = reading.config;
    QSet<QString> problems;
    for (const QString& problem : reading.problems) {
        problems.insert(problem);
        if (!m_toldProblems.contains(problem))
            m_log.add(problem);
    }
    // A problem fixed and made again is told again.
    m_toldProblems = problems;
    // New limits apply to the next report, whatever its text.
    for (RigWatch& watch : m_rigs)
        watch.read = false;
}

void AlarmRules::setServiceRunning(bool running)
{
    m_running = running;
    if (running)
        return;
    // The stop took every rig offline: no popup per rig, no outage to time.
    m_queued.removeIf([](const AlarmNotice& n) { return n.kind == AlarmKind::Offline; });
    m_faultCheck = false;
    m_faultRaised = false;
    m_sawOnline = false;
    m_outages.clear();
    if (m_outageTimer)
        m_outageTimer->stop();
}

// ---------------------------------------------------------------------------
// Connection rules

void AlarmRules::onOnline(RigKey key)
{
    m_sawOnline = true;
    m_outages.remove(key);
    queue(AlarmNotices::online(nameOf(key), m_clock.now()));
}

void AlarmRules::onOffline(RigKey key)
{
    const QDateTime now = m_clock.now();
    queue(AlarmNotices::offline(nameOf(key), now));
    m_outages.insert(key, now);
    if (!m_outageTimer) {
        m_outageTimer = new QTimer(this);
        m_outageTimer->setInterval(OutageCheckMs);
        connect(m_outageTimer, &QTimer::timeout, this, &AlarmRules::checkOutages);
    }
    if (!m_outageTimer->isActive())
        m_outageTimer->start();
}

void AlarmRules::onSilent(RigKey key)
{
    // The silence check pushed this rig already: it is no outage to time.
    const QString name = nameOf(key);
    queue(AlarmNotices::silent(name, m_clock.now()));
    m_silentNames.append(name);
}

void AlarmRules::onRemoved(RigKey key)
{
    m_rigs.remove(key);
    m_outages.remove(key);
}

void AlarmRules::onOnlineCount(int count)
{
    if (count > 0) {
        m_faultRaised = false;
        m_faultCheck = false;
        return;
    }
    // Judged after the change is over: a service stop also empties the farm.
    if (m_running && m_sawOnline && !m_faultRaised) {
        m_faultCheck = true;
        postFlush();
    }
}

void AlarmRules::checkOutages()
{
    const QDateTime now = m_clock.now();
    QList<RigKey> due;
    for (auto it = m_outages.begin(); it != m_outages.end();) {
        if (it.value().secsTo(now) > LongOfflineSeconds) {
            due.append(it.key());
            it = m_outages.erase(it);
        } else {
            ++it;
        }
    }
    if (m_outages.isEmpty() && m_outageTimer)
        m_outageTimer->stop();
    for (const RigKey key : due) {
        const RigRecord* rig = m_registry.find(key);
        if (rig && !rig->online)
            raise(AlarmNotices::longOffline(nameOf(key), now));
    }
}

// ---------------------------------------------------------------------------
// GPU rules

void AlarmRules::onChanged(const QList<RigKey>& keys)
{
    for (const RigKey key : keys)
        readGpus(key);
}

void AlarmRules::readGpus(RigKey key)
{
    const RigRecord* rig = m_registry.find(key);
    if (!rig)
        return;
    RigWatch& watch = m_rigs[key];
    if (watch.read && watch.gpuText == rig->GPU)
        return;
    watch.read = true;
    watch.gpuText = rig->GPU;
    ++m_gpuTextsRead;
    checkTemperatures(watch, *rig);
    checkHashrates(watch, *rig);
}

void AlarmRules::checkTemperatures(RigWatch& watch, const RigRecord& rig)
{
    const int limit = m_config.temperatureLimit;
    if (limit <= 0) {
        watch.hot.clear(); // switched off: its episodes end without a word
        return;
    }
    for (const GpuReading& r : GpuReadings::temperatures(rig.GPU)) {
        const bool hot = r.value > limit;
        if (hot && !watch.hot.contains(r.gpu)) {
            watch.hot.insert(r.gpu);
            raise(AlarmNotices::temperature(rigDisplayName(rig), r.gpu, r.text.toString(), limit,
                                            m_clock.now()));
        } else if (!hot && watch.hot.remove(r.gpu)) {
            m_log.add(AlarmNotices::temperatureRecovered(rigDisplayName(rig), r.gpu, r.text.toString()));
        }
    }
}

void AlarmRules::checkHashrates(RigWatch& watch, const RigRecord& rig)
{
    const QStringView unit = unitOfCoin(rig.coin);
    const std::optional<int> limit = unit == u"H/s"    ? m_config.hashrateLimitH
                                     : unit == u"Mh/s" ? m_config.hashrateLimitMh
                                                       : std::nullopt;
    if (!limit) {
        watch.slow.clear();
        return;
    }
    for (const GpuReading& r : GpuReadings::hashrates(rig.GPU, unit)) {
        const bool slow = r.value < *limit;
        if (slow && !watch.slow.contains(r.gpu)) {
            watch.slow.insert(r.gpu);
            raise(AlarmNotices::hashrate(rigDisplayName(rig), r.gpu, r.text.toString(), unit.toString(),
                                         *limit, m_clock.now()));
        } else if (!slow && watch.slow.remove(r.gpu)) {
            m_log.add(AlarmNotices::hashrateRecovered(rigDisplayName(rig), r.gpu, r.text.toString(),
                                                      unit.toString()));
        }
    }
}

// ---------------------------------------------------------------------------
// Delivery

void AlarmRules::queue(AlarmNotice notice)
{
    m_queued.append(std::move(notice));
    postFlush();
}

void AlarmRules::postFlush()
{
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(this, &AlarmRules::flush, Qt::QueuedConnection);
}

void AlarmRules::flush()
{
    m_flushPosted = false;
    const QList<AlarmNotice> notices = std::exchange(m_queued, {});
    const QStringList silent = std::exchange(m_silentNames, {});
    for (const AlarmNotice& notice : notices)
        raise(notice);
    if (!silent.isEmpty())
        raise(AlarmNotices::silentPush(silent, m_clock.now()));
    if (std::exchange(m_faultCheck, false) && m_running && m_registry.onlineCount() == 0 && !m_faultRaised) {
        m_faultRaised = true;
        raise(AlarmNotices::monitorFault(m_clock.now()));
    }
}

void AlarmRules::raise(AlarmNotice notice)
{
    // The connection popups have their own switches; the GPU ones are on
    // whenever their threshold is. Pushes follow no popup switch.
    bool popupWanted = true;
    if (notice.kind == AlarmKind::Online)
        popupWanted = m_config.onlineAlarm;
    else if (notice.kind != AlarmKind::Temperature && notice.kind != AlarmKind::Hashrate)
        popupWanted = m_config.offlineAlarm;
    if (!popupWanted) {
        notice.title.clear();
        notice.text.clear();
        notice.brief.clear();
    }
    if (!notice.hasPopup() && !notice.hasPush())
        return;

    // The registry logs a rig coming, going and falling silent in its own
    // words; the same event twice would only bury the log.
    const bool loggedByRegistry = notice.kind == AlarmKind::Online || notice.kind == AlarmKind::Offline ||
                                  (notice.kind == AlarmKind::Silent && !notice.hasPush());
    if (!loggedByRegistry)
        m_log.add(AlarmNotices::logLine(notice));
    if (notice.hasPopup() && m_presenter) {
        const bool minimised = m_windowMinimised ? m_windowMinimised() : true;
        const AlarmGate::Decision decision = AlarmGate::decide(m_config, minimised);
        if (decision.any()) {
            notice.showPopup = decision.popup;
            notice.playSound = decision.sound;
            notice.popupSeconds = m_config.popupSeconds;
            notice.popupOnTop = m_config.popupOnTop;
            notice.soundFile = m_config.soundFile;
            m_presenter->present(notice);
        }
    }
    if (notice.hasPush() && m_push)
        m_push->push(notice);
}

QString AlarmRules::nameOf(RigKey key) const
{
    const RigRecord* rig = m_registry.find(key);
    if (!rig)
        return QString();
    return rigDisplayName(*rig);
}
