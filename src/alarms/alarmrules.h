#pragma once

#include "alarms/alarmnotice.h"
#include "alarms/alarmsettings.h"
#include "riglink/rigrecord.h"
#include "riglink/rigregistry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class AlarmPresenter;
class Clock;
class PushSink;
class QTimer;
class RunLog;
class Settings;

// The alarm rules, on the GUI thread: they watch the registry, raise notices
// by the settings of "告警设置", hand them to the presenter (popup and
// sound, through AlarmGate) and the push sink, and log every one. Rules and
// defaults: docs/alarms.md.
class AlarmRules : public QObject {
    Q_OBJECT
public:
    // True while the main window is minimised or in the tray; none: no window.
    using WindowMinimised = std::function<bool()>;

    // A rig offline this long without coming back gets one LongOffline notice.
    static constexpr int LongOfflineSeconds = RigRegistry::SilenceSeconds;
    // How often outages are looked at while there are any.
    static constexpr int OutageCheckMs = 5000;

    // presenter, push: nullptr drops that channel's notices.
    AlarmRules(RigRegistry& registry, Settings& settings, const Clock& clock, RunLog& log,
               AlarmPresenter* presenter, PushSink* push, WindowMinimised windowMinimised,
               QObject* parent = nullptr);
    ~AlarmRules() override;

    // Connect MonitorService::runningChanged here (and pass isRunning() once).
    // The monitor-fault rule runs only while the service runs; stopping the
    // service drops the offline notices of its own stop and ends every outage.
    void setServiceRunning(bool running);
    // Raises LongOffline for outages older than LongOfflineSeconds; the rules'
    // own timer runs it every OutageCheckMs while there are outages.
    void checkOutages();
    // Pushes the GPU alarms held back while their rigs settled, for rigs that
    // have now been online for the settling time (推送服务/上线稳定秒数) and
    // are still in the alarm; the rules' own timer runs it every
    // OutageCheckMs while any wait. Popup and sound never wait.
    void checkSettling();
    // GPU alarms whose push waits for the rig to settle.
    int pushesWaiting() const { return int(m_deferred.size()); }

    const AlarmConfig& config() const { return m_config; }
    // GPU figures checked so far: a report whose GPU text is the one checked
    // last time for that rig costs none.
    quint64 gpuTextsRead() const { return m_gpuTextsRead; }

signals:
    // A GPU's temperature or hashrate episode started or ended (kind:
    // Temperature or Hashrate), with the run log's line for it; the history
    // keeps these.
    void episodeChanged(RigKey key, AlarmKind kind, int gpu, bool started, const QString& text);

private:
    // Per rig: which of its GPU readings was checked last (RigRecord::gpusRead)
    // and the GPUs in an episode.
    struct RigWatch {
        std::uint32_t gpusRead = 0;
        bool read = false;
        QSet<int> hot;
        QSet<int> slow;
    };

    void reloadSettings();
    void onOnline(RigKey key);
    void onOffline(RigKey key);
    void onSilent(RigKey key);
    void onRemoved(RigKey key);
    void onChanged(const QList<RigKey>& keys);
    void onOnlineCount(int count);
    void readGpus(RigKey key);
    void checkTemperatures(RigWatch& watch, const RigRecord& rig);
    void checkHashrates(RigWatch& watch, const RigRecord& rig);
    // The threshold was switched off: the rig's episodes of kind end.
    void endEpisodes(QSet<int>& gpus, AlarmKind kind, const RigRecord& rig);
    // key: the rig the notice is about, 0 for none.
    void queue(AlarmNotice notice, RigKey key = 0);
    void postFlush();
    void flush();
    void raise(AlarmNotice notice, RigKey key = 0);
    // A rig's push goes once the rig has been online for the settling time:
    // a rig that came and went sooner (or is still settling) is no reason to
    // wake the operator, and a host on the LAN could spend the day's messages.
    void pushOrHold(AlarmNotice notice, RigKey key);
    bool settled(const RigRecord& rig, const QDateTime& until) const;
    bool stillAlarming(RigKey key, const AlarmNotice& notice) const;
    void ensureTimer(QTimer*& timer, void (AlarmRules::*check)());
    QString nameOf(RigKey key) const;

    RigRegistry& m_registry;
    Settings& m_settings;
    const Clock& m_clock;
    RunLog& m_log;
    AlarmPresenter* m_presenter;
    PushSink* m_push;
    WindowMinimised m_windowMinimised;

    AlarmConfig m_config;
    int m_settleSeconds = 0;
    QSet<QString> m_toldProblems; // settings problems already in the run log
    QHash<RigKey, RigWatch> m_rigs;
    quint64 m_gpuTextsRead = 0;

    // Online, offline and silent notices wait for the end of the registry's
    // change (the event loop's next turn): one silence check's rigs make one
    // push, and a service stop can take back the offline notices it caused.
    struct Queued {
        AlarmNotice notice;
        RigKey key = 0;
    };
    QList<Queued> m_queued;
    QStringList m_silentNames; // of settled rigs: the silence push
    QStringList m_silentSources;
    bool m_faultCheck = false;
    bool m_flushPosted = false;

    QHash<RigKey, QDateTime> m_outages; // offline since
    QTimer* m_outageTimer = nullptr;

    struct Held {
        RigKey key = 0;
        QDateTime since; // the connection it waits on
        AlarmNotice notice;
    };
    QList<Held> m_deferred;
    QTimer* m_settleTimer = nullptr;

    bool m_running = false;
    bool m_sawOnline = false; // a rig was online since the service started
    bool m_faultRaised = false;
};
