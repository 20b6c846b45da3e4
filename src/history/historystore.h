#pragma once

#include "history/historytypes.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>

// history.sqlite in the program folder: samples, hourly rollups, farm
// minutes and events (schema and retention: docs/history.md).
//
// Lives on the GUI thread, which it never blocks: every write goes to a
// writer thread with its own connection (one transaction per record() call),
// every query runs on a reader thread with another connection (WAL lets both
// work at once) and answers through a QFuture. Run-log lines come out through
// note() on the GUI thread, each fault said once until it clears.
//
// Faults: a file that is not our database is renamed aside with its date and
// a new one started; a folder another monitor records in (a lock file beside
// the database) is left alone and nothing is recorded; a full disk or a write
// error stops recording with one note and retries until it succeeds again.
class HistoryStore : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Record,   // the monitor: takes the folder's lock, writes, prunes hourly
        ReadOnly, // the export: never creates, locks or changes anything
    };

    explicit HistoryStore(const QString& folder, Mode mode = Mode::Record, QObject* parent = nullptr);
    ~HistoryStore() override; // finishes the writes already handed over

    static QString fileName(); // "history.sqlite"
    QString path() const;

    // Opens (and creates or migrates) the database on the writer thread; the
    // outcome comes as recordingChanged() and, for a fault, note(). In
    // ReadOnly mode it opens at once and returns whether it could.
    bool open();

    void setRetention(const HistoryRetention& retention);

    // Hands one interval's rows to the writer thread; returns at once. While
    // recording is stopped the batch is kept, within a bound, for the retry.
    void record(HistoryBatch batch);

    bool isRecording() const;

    // Completes once every batch handed over before the call is written (or,
    // while recording is stopped, kept for the retry): for a clean hand-over,
    // the tests and the bench.
    QFuture<void> written() const;

    // Queries, answered on the reader thread. Ranges are [fromMs, toMs).
    QFuture<QList<HistoryRig>> rigs() const;
    QFuture<RigSeries> rigSeries(const QString& identity, qint64 fromMs, qint64 toMs) const;
    QFuture<FarmSeries> farmSeries(qint64 fromMs, qint64 toMs) const;
    // identity empty: the whole farm's events. Newest last; at most limit.
    QFuture<QList<HistoryEvent>> events(qint64 fromMs, qint64 toMs, const QString& identity = {},
                                        int limit = 100000) const;

    // Test seams: the next write fails as on a full disk; runs the pruning
    // and rollup pass now instead of on the hour.
    void failWritesForTest(bool fail);
    void pruneNow();

signals:
    void recordingChanged(bool recording);
    // A run-log line: a fault, the file renamed aside, recording resumed.
    void note(const QString& text);

public:
    struct Impl; // also the writer thread's

private:
    std::unique_ptr<Impl> d;
};
