#pragma once

#include "history/historycodec.h"
#include "history/historytypes.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// The writing side of history.sqlite: one connection, used on one thread
// (the store's writer thread, or a bench). Not thread-safe.
class HistoryWriter {
public:
    HistoryWriter(const QString& path, const QString& connectionName);
    ~HistoryWriter();

    struct Opened {
        bool ok = false;
        QString failure; // why not, in the operator's words
        QString note;    // the file renamed aside, if it was
    };
    // Checks the file (a damaged or foreign one is renamed aside with its
    // date and a new one made), sets it up and migrates it. damaged: SQLite
    // found the file damaged while writing; it is set aside too.
    Opened open(bool damaged = false);
    bool isOpen() const { return m_statements != nullptr; }
    void close();

    // One batch in one transaction. On failure nothing of it stays (and the
    // caller may hand it in again).
    bool write(const HistoryBatch& batch);
    // The hourly rollups of every complete day not rolled up yet; the days
    // follow the newest sample (after write()) or the clock (pass()).
    bool rollUpCompleteDays();
    // The hourly pass: closes hours nobody fills any more, rolls up, and
    // deletes what is past its retention in chunks, calling between() after
    // each so that the caller can write batches meanwhile.
    bool pass(qint64 nowMs, const HistoryRetention& retention, const std::function<void()>& between);

    const QSqlError& error() const { return m_error; }
    // The file is damaged (SQLite says so): it must be set aside.
    bool errorIsCorrupt() const;
    bool errorIsFull() const;
    // The batch itself cannot be written (a text too long): writing it
    // again would fail again.
    bool errorIsBadData() const;

    // For the bench, which writes old rollups directly instead of months of
    // samples; in a transaction of its own.
    qint64 rigId(const QString& identity, const QString& name, qint64 ms);
    quint32 labelId(const QString& coin, const QString& unit);
    bool writeRollupDay(qint64 day, const std::vector<std::pair<qint64, HistoryCodec::Points>>& rigs);
    QSqlDatabase database() const;

private:
    struct Statements;
    struct RigRow {
        qint64 id = 0;
        QString name;
        qint64 storedLastMs = 0;
    };
    using Key = std::pair<qint64, qint64>; // (hour, rig) or (hour, label)

    bool fail(const QSqlError& error);
    bool exec(const QString& sql);
    bool begin();
    bool commit();
    bool loadCaches();
    bool moveHoursBefore(qint64 hour, std::set<qint64>& staleDays);
    bool markStale(const std::set<qint64>& days);
    bool rollUpDay(qint64 day);
    bool rollUpThrough(qint64 lastDay);
    bool deleteChunked(const QString& table, const QString& column, qint64 cutoff, qint64 step,
                       const std::function<void()>& between);

    QString m_path;
    QString m_name;
    std::unique_ptr<Statements> m_statements;
    QSqlError m_error;
    bool m_cachesValid = false;
    QHash<QString, RigRow> m_rigs;
    QHash<std::pair<QString, QString>, quint32> m_labels;
    std::map<Key, HistoryCodec::Points> m_open;  // mirrors open_samples
    std::map<Key, HistoryCodec::Minutes> m_farm; // the latest farm hours
    qint64 m_rolledThrough = -1;                 // the last day rolled up, -1 none
    qint64 m_newestHour = std::numeric_limits<qint64>::min();
};
