#pragma once

#include "riglink/rigrecord.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class RigRegistry;
class RigSettingsModel;
class RunLog;

// Loads the configurations of the settings window's rigs: "<SD:3>" to every
// rig at once, each answer into its row as it comes. A rig counts as failed
// when it is offline or its connection does not take the command (at once),
// when it goes offline or is deleted while asked (at once), or when no
// answer came within the timeout. Nothing here waits: answers arrive as the
// registry's configReceived signals.
class ConfigLoader final : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<bool(ConnectionId, const QByteArray&)>;
    // A rig on the LAN answers within milliseconds; one across the internet
    // behind a slow line within a few seconds.
    static constexpr int DefaultTimeoutMs = 10'000;

    ConfigLoader(RigRegistry& registry, RigSettingsModel& model, Sink sink, RunLog& log,
                 QObject* parent = nullptr);

    void setTimeout(int milliseconds) { m_timer.setInterval(milliseconds); }
    // Asks every rig of the model; a load still running is given up first.
    void load();
    bool isLoading() const { return !m_waiting.isEmpty(); }

    // done × 100 / total, as the status bar shows it.
    static int share(int done, int total) { return total > 0 ? done * 100 / total : 100; }

signals:
    void started(int total);
    void rigDone(RigKey key, bool answered, int done, int total);
    void finished(int total, int answered, int failed);

private:
    void onConfig(RigKey key);
    void finish(RigKey key, bool answered);
    void timeOut();

    RigRegistry& m_registry;
    RigSettingsModel& m_model;
    Sink m_sink;
    RunLog& m_log;
    QTimer m_timer;
    QSet<RigKey> m_waiting;
    QSet<RigKey> m_late; // timed out in the last load: their answers are only logged
    int m_total = 0;
    int m_done = 0;
    int m_answered = 0;
};
