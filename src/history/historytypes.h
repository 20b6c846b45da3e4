#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <limits>

// What the history keeps, as plain records shared by the recorder, the store,
// the export and the windows. Times are UTC milliseconds since the epoch;
// only what shows them converts to local time.

// A figure a rig did not report (no GPU temperature, no latency).
inline constexpr double HistoryNoValue = std::numeric_limits<double>::quiet_NaN();

// Seconds covered by one sample row, and by one rollup row.
inline constexpr int HistorySampleSeconds = 300;
inline constexpr int HistoryRollupSeconds = 3600;
inline constexpr int HistoryFarmSeconds = 60;

// One rig over one 5-minute interval.
struct RigSample {
    QString identity; // the rig as the registry tells rigs apart (historyIdentity())
    QString name;     // its display name at the end of the interval
    qint64 startMs = 0; // start of the interval, a multiple of HistorySampleSeconds
    QString coin;
    QString unit;        // the coin's hashrate unit, as the alarms use it
    double hashrate = 0; // mean of the reports in the interval, in unit
    double tempMax = HistoryNoValue;
    double tempMean = HistoryNoValue;
    QList<float> gpuTemps; // mean per GPU, in GPU order; NaN where a GPU sent none
    qint64 accepted = 0;   // shares gained in the interval
    qint64 rejected = 0;
    int onlineSeconds = 0;
    double latencyMs = HistoryNoValue; // mean pool latency
};

// The farm over one minute, per coin; coin "" counts every rig (online,
// alarmed) whatever its coin, with hashrate 0.
struct FarmMinute {
    qint64 startMs = 0; // a multiple of HistoryFarmSeconds
    QString coin;
    QString unit;
    double hashrate = 0; // total of the online rigs mining coin
    int online = 0;
    int alarmed = 0; // rigs with a temperature or hashrate episode running
};

enum class HistoryEventKind {
    Online = 1,
    Offline = 2,
    Silent = 3,    // no report for three minutes
    Recovered = 4, // reports again after being silent
    TemperatureStart = 5,
    TemperatureEnd = 6,
    HashrateStart = 7,
    HashrateEnd = 8,
    Command = 9, // a command batch: what, and to how many rigs
    Update = 10, // an update batch or one rig's update result
};
inline constexpr int HistoryEventKindCount = 10;

struct HistoryEvent {
    qint64 timeMs = 0;
    QString identity; // empty for farm-wide events (a command batch, an update batch)
    QString name;
    HistoryEventKind kind = HistoryEventKind::Online;
    QString text; // as the run log words it
};

// One interval's writes; the store writes each in one transaction.
struct HistoryBatch {
    QList<RigSample> samples;
    QList<FarmMinute> farm;
    QList<HistoryEvent> events;
    bool isEmpty() const { return samples.isEmpty() && farm.isEmpty() && events.isEmpty(); }
};

// How long each kind of row is kept, in days (settings; docs/history.md).
struct HistoryRetention {
    int sampleDays = 7;
    int rollupDays = 180;
    int farmDays = 730;
    int eventDays = 365;
};

// A rig the history knows.
struct HistoryRig {
    QString identity;
    QString name; // the latest name it had
    qint64 lastMs = 0;
};

// One point of a rig's chart: a 5-minute sample, or an hourly rollup for
// ranges beyond what the samples keep (stepSeconds tells which).
struct RigPoint {
    qint64 startMs = 0;
    QString coin;
    QString unit;
    double hashrate = 0;
    double tempMax = HistoryNoValue;
    double tempMean = HistoryNoValue;
    QList<float> gpuTemps;
    qint64 accepted = 0;
    qint64 rejected = 0;
    int onlineSeconds = 0;
    double latencyMs = HistoryNoValue;
};

struct RigSeries {
    QString identity;
    int stepSeconds = HistorySampleSeconds;
    QList<RigPoint> points; // ordered by startMs; a missing interval is simply absent
};

// The farm's chart: per coin, and the "" row for online/alarmed. Long ranges
// come back in wider steps (stepSeconds), each the mean of its minutes.
struct FarmSeries {
    int stepSeconds = HistoryFarmSeconds;
    QList<FarmMinute> points; // ordered by startMs, then coin
};
