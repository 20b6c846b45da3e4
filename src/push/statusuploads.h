#pragma once

#include "riglink/rigrecord.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

class Clock;
class RigRegistry;
class RunLog;
class Settings;
class WebClient;
struct PushConfig;
struct WebAnswer;

// The monitor's status for the push service (docs/push-service.md): the
// farm's summary once an hour and every rig's record every 上传间隔 minutes,
// while the service runs, push is configured and a binding is stored. The
// settings are read again at every check, so a new address, interval or
// binding needs no restart. Replies are not read; failures go to the log
// file, one line per round at most.
class StatusUploads : public QObject {
    Q_OBJECT
public:
    static constexpr int SummarySeconds = 3600;
    // Per-rig requests in flight at most: the service is small, and a round
    // of ten thousand rigs must not crowd out the program's other requests.
    static constexpr int MaxInFlight = 4;
    // A round that meets this many failures in a row gives up its remaining
    // rigs: the service is down, and each of them would wait for its timeout,
    // so that the round would run for hours and then send stale figures.
    static constexpr int GiveUpAfterFailures = 8;
    // How often the timer asks checkDue(); the interval is whole minutes.
    static constexpr int CheckMs = 5000;

    // machineId: the PC's "code" (MachineId::of()).
    StatusUploads(const RigRegistry& registry, Settings& settings, WebClient& web, const Clock& clock,
                  RunLog& log, QString machineId, QObject* parent = nullptr);
    ~StatusUploads() override;

    // Connect MonitorService::runningChanged here. Starting begins both
    // periods from now; stopping drops the round under way.
    void setServiceRunning(bool running);
    // Sends what is due by the clock; the timer runs it every CheckMs while
    // the service runs.
    void checkDue();

    bool roundRunning() const { return m_round != nullptr; }

signals:
    // A round of per-rig uploads has sent its last request and had its answer.
    void roundFinished();

private:
    struct Round;

    // True once `seconds` have passed since `from`; a clock set back starts
    // the period again instead of waiting for the old time to come round.
    static bool due(QDateTime& from, int seconds, const QDateTime& now);
    bool allowed(const PushConfig& config, const QString& address) const;
    void sendSummary(const PushConfig& config);
    void startRound(const PushConfig& config);
    void sendMore();
    void onRigAnswer(const WebAnswer& answer);
    void finishRound();

    const RigRegistry& m_registry;
    Settings& m_settings;
    WebClient& m_web;
    const Clock& m_clock;
    RunLog& m_log;
    const QString m_code; // the PC's identifier

    QTimer m_timer;
    bool m_running = false;
    QDateTime m_summaryFrom;
    QDateTime m_roundFrom;
    std::unique_ptr<Round> m_round;
    // Rigs the registry gave up on for silence and that have not come back.
    QSet<RigKey> m_silent;
};
