#pragma once

#include "history/historytypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// `rigmonitor --history-export RIG|farm --since SPAN --format csv|json`:
// what history.sqlite holds, printed for a script or a spreadsheet
// (docs/history.md, "Export"). Times in local time with their UTC offset.
namespace HistoryExport {

enum class Format { Csv, Json };

// One rig's rows: its samples (or hourly rollups, as the store answers for
// the range) and its events.
struct RigRows {
    HistoryRig rig;
    RigSeries series;
    QList<HistoryEvent> events;
};

// "2026-01-01T16:00:00+08:00".
QString timeText(qint64 utcMs);
// "online", "temperature_start", ...
QString kindName(HistoryEventKind kind);

// The rows of the rigs, one after another, each in time order; CSV with one
// header line, or a JSON array of objects.
QByteArray rigText(const QList<RigRows>& rigs, Format format);
// The farm's rows and every event, in time order.
QByteArray farmText(const FarmSeries& farm, const QList<HistoryEvent>& events, Format format);

// What a run printed: the text for stdout, or the error for stderr.
struct Outcome {
    int exitCode = 0;
    QByteArray out;
    QString error;
};

// Reads the history in folder without changing anything (the store opens
// read-only, so a monitor may be recording there) over [nowMs - sinceSeconds,
// nowMs]. target "farm" is the farm; else a rig's identity or its latest
// name (each rig of that name). No such rig, or no history: exit code 1.
Outcome run(const QString& folder, const QString& target, qint64 sinceSeconds, Format format, qint64 nowMs);

} // namespace HistoryExport
