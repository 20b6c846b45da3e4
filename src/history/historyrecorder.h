#pragma once

#include "alarms/alarmkind.h"
#include "history/historytypes.h"
#include "riglink/rigrecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class AlarmRules;
class Clock;
class RigRegistry;
struct BatchResult;
struct CommandWords;

// Turns what the registry, the alarm rules and the command batches tell into
// history rows, on the GUI thread: per rig one sample every 5 minutes, the
// farm's rows every minute, and the events in between. Every minute (or
// sooner, when the clock jumps back) one HistoryBatch goes to the sink, which
// is the store's record() in the program and a list in the tests.
//
// A report costs a few comparisons: the registry replaces a text only when
// the rig sent another, so a figure is read again only when its text changed.
// Only rigs the registry lists as changed are looked at; the farm's rows read
// every rig once a minute.
class HistoryRecorder : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(HistoryBatch)>;

    // The lengths of a sample and of a farm row; tests shorten them.
    struct Intervals {
        int sampleSeconds = HistorySampleSeconds;
        int farmSeconds = HistoryFarmSeconds;
    };

    HistoryRecorder(const RigRegistry& registry, const Clock& clock, Sink sink, QObject* parent = nullptr)
        : HistoryRecorder(registry, clock, std::move(sink), Intervals{}, parent)
    {}
    HistoryRecorder(const RigRegistry& registry, const Clock& clock, Sink sink, Intervals intervals,
                    QObject* parent = nullptr);
    ~HistoryRecorder() override;

    // The temperature and hashrate episodes, as the rules see them start and end.
    void watchAlarms(const AlarmRules& rules);
    // Farm rows are written only while the service runs: a stopped monitor
    // sees no rig, and a row of 0 online would read as the farm down.
    // Connect MonitorService::runningChanged here.
    void setServiceRunning(bool running);

    // A command batch ran (CommandBatch's observer).
    void commandRan(const CommandWords& words, const BatchResult& result);
    // An update batch started or ended (rig 0), or one rig's update ended; in
    // the run log's words.
    void updateEvent(RigKey rig, const QString& text);

    // Closes every minute and interval that has ended by the clock's time and
    // hands their batch to the sink. The recorder's timer runs it at each
    // boundary; tests that move the clock call it.
    void tick();
    // Hands over what was gathered so far, the current interval included
    // (the program ends).
    void flush();

private:
    struct Rig {
        RigKey key = 0;
        QString identity;
        QString name;
        bool online = false;
        bool silent = false; // went offline by the silence check: its return is a recovery
        int episodes = 0;    // GPUs in a temperature or hashrate episode
        // Last texts read, shared with the record: a new buffer means a new value.
        QString speedText, sharesText, rejectedText, delayText, coinText;
        double rate = 0; // last hashrate, for the farm's rows
        QString coin;    // trimmed, upper case, main coin
        QString unit;
        qint64 shares = -1, rejected = -1; // last cumulative counts; -1: none seen yet
        double delay = HistoryNoValue;
        // This interval.
        bool touched = false;
        int reports = 0;
        double rateSum = 0;
        double tempMax = HistoryNoValue;
        double tempSum = 0;
        int tempCount = 0;
        std::vector<double> gpuSum;
        std::vector<int> gpuCount;
        qint64 gainedAccepted = 0, gainedRejected = 0;
        qint64 onlineMs = 0;
        qint64 onlineFromMs = 0; // while online: counted up to here
        double delaySum = 0;
        int delayCount = 0;
    };

    void onChanged(const QList<RigKey>& keys);
    void onOnline(RigKey key);
    void onOffline(RigKey key);
    void onSilent(RigKey key);
    void onRemoved(RigKey key);
    void onEpisode(RigKey key, AlarmKind kind, int gpu, bool started, const QString& text);

    // Moves the intervals to the clock's time first; returns it (UTC ms).
    qint64 advance();
    // The farm's rows of the minute that ends, as the rigs stand now.
    void closeMinute();
    void closeInterval(qint64 endMs);
    void emitBatch();
    void arm();
    Rig& rigOf(const RigRecord& record);
    void read(Rig& rig, const RigRecord& record);
    void goOffline(Rig& rig, qint64 nowMs);
    // A known rig's connection ended (offline or silent): its row, updated; none for an unknown key.
    Rig* leave(RigKey key, qint64 nowMs);
    void addEvent(qint64 ms, const Rig* rig, HistoryEventKind kind, const QString& text);
    RigSample sampleOf(Rig& rig, qint64 endMs) const;
    void resetInterval(Rig& rig, qint64 startMs);

    const RigRegistry& m_registry;
    const Clock& m_clock;
    Sink m_sink;
    qint64 m_sampleMs;
    qint64 m_farmMs;
    QHash<RigKey, Rig> m_rigs;
    QList<Rig> m_removed; // gone from the registry in this interval, still to be written
    qint64 m_intervalStart = 0;
    qint64 m_minuteStart = 0;
    qint64 m_lastMs = 0;
    bool m_running = false;
    int m_offlineRun = -1; // first event of the current turn's offline run (a service stop)
    HistoryBatch m_pending;
    QTimer m_timer;
};
