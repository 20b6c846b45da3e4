#pragma once

#include "history/historytypes.h"

#include <QString>

#include <memory>

// The reading side of history.sqlite: one read-only connection, used on one
// thread (the store's reader thread). Every answer is what the file held
// when the query began (WAL: the writer goes on meanwhile).
class HistoryReader {
public:
    HistoryReader(const QString& path, const QString& connectionName);
    ~HistoryReader();

    bool open();
    void close();
    bool isOpen() const;

    QList<HistoryRig> rigs();
    // Samples when fromMs lies within the samples' retention (counted back
    // from nowMs), else hourly rollups.
    RigSeries rigSeries(const QString& identity, qint64 fromMs, qint64 toMs, qint64 nowMs, int sampleDays);
    FarmSeries farmSeries(qint64 fromMs, qint64 toMs);
    QList<HistoryEvent> events(qint64 fromMs, qint64 toMs, const QString& identity, int limit);

    // At most this many points per coin in a farm series.
    static constexpr int MaxFarmPoints = 2000;

private:
    struct Statements;
    QString m_path;
    QString m_name;
    std::unique_ptr<Statements> m_statements;
};
