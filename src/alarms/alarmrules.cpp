/*
 * Turns registry signals into alarm notices and routes them to the run log, the popup and sound,
 * and the push channel. Events are queued while the registry changes; then flush() hands them to
 * raise(), which applies the switches and the window gate. GPU alarms are episodes: a GPU enters a
 * set when it crosses its limit and is announced again only after leaving it. Two timers cover
 * lasting outages and pushes held until a rig has been online long enough. A service stop must
 * reach setServiceRunning() before the posted flush runs, or its offline notices go out.
 */
#include "alarms/alarmrules.h"

#include "alarms/alarmchannels.h"
#include "alarms/alarmgate.h"
#include "base/clock.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/coinunits.h"
#include "riglink/rigrecord.h"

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
        else if (Settings::touches(keys, SettingKeys::PushSettleSeconds))
            m_settleSeconds = m_settings.number(SettingKeys::PushSettleSeconds);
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
    const AlarmSettings::Reading reading = AlarmSettings::load(m_settings).meaning();
    m_config = reading.config;
    m_settleSeconds = m_settings.number(SettingKeys::PushSettleSeconds);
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
    m_queued.removeIf([](const Queued& q) { return q.notice.kind == AlarmKind::Offline; });
    m_deferred.clear();
    m_faultCheck = false;
    m_faultRaised = false;
    // Cleared so that a restart with no rig yet is not taken for a network fault: onOnlineCount()
    // asks that some rig was online first.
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
    queue(AlarmNotices::online(nameOf(key), m_clock.now()), key);
}

void AlarmRules::onOffline(RigKey key)
{
    const QDateTime now = m_clock.now();
    queue(AlarmNotices::offline(nameOf(key), now), key);
    m_outages.insert(key, now);
    ensureTimer(m_outageTimer, &AlarmRules::checkOutages);
}

// Takes the pointer member by reference so that the timer is made on first use. An active timer is
// left alone: starting it again would set its countdown back, and rigs dropping out faster than
// OutageCheckMs could keep the check from running at all.
void AlarmRules::ensureTimer(QTimer*& timer, void (AlarmRules::*check)())
{
    if (!timer) {
        timer = new QTimer(this);
        timer->setInterval(OutageCheckMs);
        connect(timer, &QTimer::timeout, this, check);
    }
    if (!timer->isActive())
        timer->start();
}

void AlarmRules::onSilent(RigKey key)
{
    // The silence check pushed this rig already: it is no outage to time.
    const QString name = nameOf(key);
    queue(AlarmNotices::silent(name, m_clock.now()), key);
    const RigRecord* rig = m_registry.find(key);
    // Settling is counted up to outtime, not to now. Names are collected one per rig but addresses
    // once, so three rigs behind two addresses give one push with alarms 3 and two sources.
    if (rig && settled(*rig, rig->outtime)) {
        m_silentNames.append(name);
        if (!m_silentSources.contains(rig->IP))
            m_silentSources.append(rig->IP);
    }
}

void AlarmRules::onRemoved(RigKey key)
{
    // A notice still queued for this rig has the name in its text and can still pop up; its push
    // is dropped once find() no longer knows the key.
    m_rigs.remove(key);
    m_outages.remove(key);
    m_deferred.removeIf([key](const Held& h) { return h.key == key; });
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
    // Due rigs are taken out first and raised after the loop, so that code reached from raise()
    // cannot upset the iterator. Erasing makes each outage report once; one of exactly
    // LongOfflineSeconds waits for a later tick.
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
            raise(AlarmNotices::longOffline(nameOf(key), now), key);
    }
}

void AlarmRules::checkSettling()
{
    const QDateTime now = m_clock.now();
    // The predicate also sorts: it drops a stale notice, keeps an early one and copies a ripe one
    // to due. With a settle time of 60, a rig online since 10:00:00 and hot at 10:00:20 is pushed
    // on the first tick from 10:01:00; if it reconnected at 10:00:40, onlineSince differs and the
    // notice goes.
    QList<Held> due;
    m_deferred.removeIf([&](const Held& h) {
        const RigRecord* rig = m_registry.find(h.key);
        // Gone, on another connection, or out of the alarm: nothing to push.
        if (!rig || !rig->online || rig->onlineSince != h.since || !stillAlarming(h.key, h.notice))
            return true;
        if (!settled(*rig, now))
            return false;
        due.append(h);
        return true;
    });
    if (m_deferred.isEmpty() && m_settleTimer)
        m_settleTimer->stop();
    // Pushed directly, since raise() has already dealt with the log and the popup. m_push is set
    // here because raise() calls pushOrHold(), which fills the held list, only when there is a
    // push sink.
    for (const Held& h : due)
        m_push->push(h.notice);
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
    // This has to follow the lookup, because operator[] would create a watch for a rig already
    // removed.
    RigWatch& watch = m_rigs[key];
    // An unchanged gpusRead holds nothing new to judge; reloadSettings() clears read to force one
    // more pass under the new limits.
    if (watch.read && watch.gpusRead == rig->gpusRead)
        return;
    watch.read = true;
    watch.gpusRead = rig->gpusRead;
    ++m_gpuTextsRead;
    checkTemperatures(watch, *rig);
    checkHashrates(watch, *rig);
}

void AlarmRules::checkTemperatures(RigWatch& watch, const RigRecord& rig)
{
    const int limit = m_config.temperatureLimit;
    if (limit <= 0) {
        // Switched off: its episodes end without a word in the run log.
        endEpisodes(watch.hot, AlarmKind::Temperature, rig);
        return;
    }
    for (qsizetype gpu = 0; gpu < rig.gpus.size(); ++gpu) {
        const GpuNumber& t = rig.gpus[gpu].temperature;
        // A missing reading proves nothing, so the GPU stays in or out of its episode as it was.
        if (!t.has())
            continue;
        // With a limit of 80, readings of 80, 81, 85 and 80 give nothing, an alarm, nothing and a
        // recovery: the set remembers that 81 was already told.
        const bool hot = t.value > limit;
        if (hot && !watch.hot.contains(int(gpu))) {
            watch.hot.insert(int(gpu));
            AlarmNotice notice = AlarmNotices::temperature(rig.displayName(), int(gpu),
                                                           t.in(rig.GPU).toString(), limit, m_clock.now());
            // Emitted before the move below, which may leave the notice empty. Listeners hear of
            // the episode at once, while the popup waits for flush().
            emit episodeChanged(rig.key, AlarmKind::Temperature, int(gpu), true,
                                AlarmNotices::logLine(notice));
            queue(std::move(notice), rig.key);
        } else if (!hot && watch.hot.remove(int(gpu))) {
            const QString line =
                AlarmNotices::temperatureRecovered(rig.displayName(), int(gpu), t.in(rig.GPU).toString());
            m_log.add(line);
            emit episodeChanged(rig.key, AlarmKind::Temperature, int(gpu), false, line);
        }
    }
}

void AlarmRules::checkHashrates(RigWatch& watch, const RigRecord& rig)
{
    const QStringView unit = unitOfCoin(rig.coin);
    const std::optional<int> limit = unit == u"H/s"    ? m_config.hashrateLimitH
                                     : unit == u"Mh/s" ? m_config.hashrateLimitMh
                                                       : std::nullopt;
    // An unset limit or a coin with neither unit ends the episodes. watch.slow serves both units,
    // so after a change of coin an open episode is judged by the new unit's limit.
    if (!limit) {
        endEpisodes(watch.slow, AlarmKind::Hashrate, rig);
        return;
    }
    // The registry read the hashrates in the unit of this same coin.
    for (qsizetype gpu = 0; gpu < rig.gpus.size(); ++gpu) {
        const GpuNumber& r = rig.gpus[gpu].hashrate;
        if (!r.has())
            continue;
        const bool slow = r.value < *limit;
        if (slow && !watch.slow.contains(int(gpu))) {
            watch.slow.insert(int(gpu));
            AlarmNotice notice = AlarmNotices::hashrate(rig.displayName(), int(gpu), r.in(rig.GPU).toString(),
                                                        unit.toString(), *limit, m_clock.now());
            emit episodeChanged(rig.key, AlarmKind::Hashrate, int(gpu), true, AlarmNotices::logLine(notice));
            queue(std::move(notice), rig.key);
        } else if (!slow && watch.slow.remove(int(gpu))) {
            const QString line = AlarmNotices::hashrateRecovered(rig.displayName(), int(gpu),
                                                                 r.in(rig.GPU).toString(), unit.toString());
            m_log.add(line);
            emit episodeChanged(rig.key, AlarmKind::Hashrate, int(gpu), false, line);
        }
    }
}

void AlarmRules::endEpisodes(QSet<int>& gpus, AlarmKind kind, const RigRecord& rig)
{
    // The set is emptied before the first signal, so a listener that calls back finds these
    // episodes already closed.
    for (const int gpu : std::exchange(gpus, {}))
        emit episodeChanged(rig.key, kind, gpu, false,
                            AlarmNotices::episodeSwitchedOff(rig.displayName(), gpu));
}

// ---------------------------------------------------------------------------
// Delivery

// Every notice waits for the end of the registry's change, so that they reach
// the operator in the order their events happened (a rig that comes online
// hot: first its Online notice, then its Temperature one).
void AlarmRules::queue(AlarmNotice notice, RigKey key)
{
    m_queued.append(Queued{std::move(notice), key});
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
    // Flag and lists are reset before anything is raised, so an event that arrives meanwhile
    // starts a new batch and posts its own flush.
    m_flushPosted = false;
    const QList<Queued> notices = std::exchange(m_queued, {});
    const QStringList silent = std::exchange(m_silentNames, {});
    const QStringList silentSources = std::exchange(m_silentSources, {});
    for (const Queued& q : notices)
        raise(q.notice, q.key);
    if (!silent.isEmpty()) {
        AlarmNotice push = AlarmNotices::silentPush(silent, m_clock.now());
        push.sources = silentSources;
        push.alarms = int(silent.size());
        raise(push);
    }
    // The state is read again because a rig may have come back, or the service stopped, since the
    // check was asked for. exchange() clears the request whatever the outcome.
    if (std::exchange(m_faultCheck, false) && m_running && m_registry.onlineCount() == 0 && !m_faultRaised) {
        m_faultRaised = true;
        raise(AlarmNotices::monitorFault(m_clock.now()));
    }
}

void AlarmRules::raise(AlarmNotice notice, RigKey key)
{
    // The connection popups have their own switches; the GPU ones are on
    // whenever their threshold is. Pushes follow no popup switch.
    bool popupWanted = true;
    if (notice.kind == AlarmKind::Online)
        popupWanted = m_config.onlineAlarm;
    else if (notice.kind != AlarmKind::Temperature && notice.kind != AlarmKind::Hashrate)
        popupWanted = m_config.offlineAlarm;
    if (!popupWanted) {
        // Emptying the title makes hasPopup() false; a notice with push texts goes on, and
        // logLine() then falls back to them. An Online or Offline notice has nothing left and ends
        // at the next test.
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
        pushOrHold(std::move(notice), key);
}

void AlarmRules::pushOrHold(AlarmNotice notice, RigKey key)
{
    // A notice without a rig key has no connection to wait on, so it goes out at once with the
    // sources it came with.
    if (key == 0) {
        m_push->push(notice);
        return;
    }
    const RigRecord* rig = m_registry.find(key);
    if (!rig)
        return;
    notice.sources = QStringList{rig->IP};
    if (notice.kind == AlarmKind::LongOffline) {
        // The outage of a rig that was never settled is no alarm for the phone.
        if (settled(*rig, rig->outtime))
            m_push->push(notice);
        return;
    }
    // Of the notices with both a key and push texts, only GPU alarms get this far; one whose rig
    // went offline before the flush is not pushed.
    if (!rig->online)
        return;
    if (settled(*rig, m_clock.now())) {
        m_push->push(notice);
        return;
    }
    m_deferred.append(Held{key, rig->onlineSince, std::move(notice)});
    ensureTimer(m_settleTimer, &AlarmRules::checkSettling);
}

bool AlarmRules::settled(const RigRecord& rig, const QDateTime& until) const
{
    // The bound is inclusive: 60 seconds online satisfy a setting of 60. The validity test is
    // needed because secsTo() gives 0 for an invalid date, which a setting of 0 would accept.
    return rig.onlineSince.isValid() && rig.onlineSince.secsTo(until) >= m_settleSeconds;
}

bool AlarmRules::stillAlarming(RigKey key, const AlarmNotice& notice) const
{
    const auto it = m_rigs.constFind(key);
    if (it == m_rigs.cend())
        return false;
    if (notice.kind == AlarmKind::Temperature)
        return it->hot.contains(notice.gpu);
    if (notice.kind == AlarmKind::Hashrate)
        return it->slow.contains(notice.gpu);
    return true;
}

QString AlarmRules::nameOf(RigKey key) const
{
    const RigRecord* rig = m_registry.find(key);
    if (!rig)
        return QString();
    return rig->displayName();
}
