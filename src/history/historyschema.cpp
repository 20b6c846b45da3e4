/*
 * Opens the history's SQLite file, tells whether it is one this code may use, and brings its
 * tables to the current version. A handle from connect goes to inspect, whose version is the
 * starting point for migrate. For a writer, setUp belongs between the two: it changes the file, so
 * a foreign one must be recognised first, and its page size counts only while there are no tables.
 * The version kept in schema_version and the length of the step list together decide which steps
 * still run.
 */
#include "history/historyschema.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace HistorySchema {

namespace {

// Stops at the first statement that fails; those before it stay in effect unless the caller rolls
// back, so migrate calls this inside a transaction. A null error is allowed here.
bool run(QSqlDatabase& db, const QStringList& statements, QSqlError* error)
{
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError();
            return false;
        }
    }
    return true;
}

// Version 1: the first release. Rig rows refer to rigs.id; samples and
// rollups are packed per (hour, rig) and (day, rig) (historycodec.h).
bool toVersion1(QSqlDatabase& db, QSqlError* error)
{
    // Without IF NOT EXISTS, a table left over under one of these names fails the step instead of
    // being taken over with unknown columns. The keys that begin with hour or day store a period's
    // rows side by side. events.rig may be null, which leaves room for events that belong to no
    // rig.
    return run(
        db,
        {
            QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE rigs(id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE, "
                           "name TEXT NOT NULL, last_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE labels(id INTEGER PRIMARY KEY, coin TEXT NOT NULL, "
                           "unit TEXT NOT NULL, UNIQUE(coin, unit))"),
            // The hour being filled, 5 minutes at a time; moved to samples
            // when complete, so that samples only ever grows at its end.
            QStringLiteral("CREATE TABLE open_samples(hour INTEGER NOT NULL, rig INTEGER NOT NULL, "
                           "data BLOB NOT NULL, PRIMARY KEY(hour, rig)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE samples(hour INTEGER NOT NULL, rig INTEGER NOT NULL, "
                           "data BLOB NOT NULL, PRIMARY KEY(hour, rig)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE rollups(day INTEGER NOT NULL, rig INTEGER NOT NULL, "
                           "data BLOB NOT NULL, PRIMARY KEY(day, rig)) WITHOUT ROWID"),
            // Days rolled up already that got samples afterwards (the clock set back).
            QStringLiteral("CREATE TABLE stale_days(day INTEGER PRIMARY KEY)"),
            QStringLiteral("CREATE TABLE farm(hour INTEGER NOT NULL, label INTEGER NOT NULL, "
                           "data BLOB NOT NULL, PRIMARY KEY(hour, label)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE farm_hours(hour INTEGER NOT NULL, label INTEGER NOT NULL, "
                           "hashrate REAL NOT NULL, online REAL NOT NULL, alarmed REAL NOT NULL, "
                           "minutes INTEGER NOT NULL, PRIMARY KEY(hour, label)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE events(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, "
                           "rig INTEGER, kind INTEGER NOT NULL, text TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX events_time ON events(time_ms)"),
            QStringLiteral("CREATE INDEX events_rig ON events(rig, time_ms)"),
        },
        error);
}

// Step i takes a file from version i to i + 1. A new release appends a step
// and never changes one that has shipped.
const std::vector<std::function<bool(QSqlDatabase&, QSqlError*)>>& steps()
{
    static const std::vector<std::function<bool(QSqlDatabase&, QSqlError*)>> list{
        toVersion1,
    };
    return list;
}

} // namespace

int currentVersion()
{
    // Appending a step raises the version by itself; there is no second number to keep in line.
    return int(steps().size());
}

// The result of opening is not returned: a caller learns of a failure from the handle's isOpen or
// lastError. The options are read when the connection opens, so they are set before that. A locked
// file is retried for up to 5 seconds before a statement fails as busy.
QSqlDatabase connect(const QString& name, const QString& path, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    db.open();
    return db;
}

void disconnect(const QString& name)
{
    {
        // The inner scope ends this handle before removeDatabase, which expects no handle or query
        // of the connection to be left; callers must have dropped theirs too. The false keeps the
        // lookup from opening a closed connection again.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

FileState inspect(QSqlDatabase& db, const QString& path, int* version)
{
    *version = 0;
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return FileState::Missing;
    if (file.open(QIODevice::ReadOnly)) {
        // The 16 bytes are the 15 characters and the zero byte that ends them. A file that cannot
        // be opened here skips this test and is judged by the queries below.
        if (file.read(16) != QByteArray("SQLite format 3", 16))
            return FileState::NotDatabase;
    }
    if (!db.isOpen())
        return FileState::NotDatabase;
    QSqlQuery query(db);
    // SQLite reads the file only when a query needs it, so an open handle proves little and this
    // first query is the real test.
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return FileState::NotDatabase;
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next())
        return FileState::NotDatabase;
    const int applicationId = query.value(0).toInt();
    // A database with no tables and no id, such as one where setUp ran but migrate did not finish,
    // counts as not yet made.
    if (tables.isEmpty() && applicationId == 0)
        return FileState::Missing;
    if (applicationId != ApplicationId || !tables.contains(QStringLiteral("schema_version")))
        return FileState::Foreign;
    if (!query.exec(QStringLiteral("SELECT max(version) FROM schema_version")) || !query.next())
        return FileState::NotDatabase;
    *version = query.value(0).toInt();
    return *version > currentVersion() ? FileState::Newer : FileState::Ours;
}

bool setUp(QSqlDatabase& db, bool writer)
{
    QSqlQuery query(db);
    if (writer) {
        // Only takes effect before the first table exists.
        query.exec(QStringLiteral("PRAGMA page_size = %1").arg(PageSize));
        if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next() ||
            query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return false;
        // In WAL mode a crash (kill -9, not a power cut) loses nothing
        // committed; a power cut at most the last transactions.
        query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        query.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 2000"));
        query.exec(QStringLiteral("PRAGMA journal_size_limit = 67108864"));
        // A negative cache size is in KiB: 32 MiB here, 64 MiB for the reader.
        query.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    } else {
        query.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    }
    query.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    return true;
}

// Each step is a transaction of its own, so a failure leaves the file at the last version
// completed. From version 0 with one step, the loop runs once and stores 1; from 1 it does
// nothing. Unlike in run, error must not be null.
bool migrate(QSqlDatabase& db, int fromVersion, QSqlError* error)
{
    QSqlQuery query(db);
    for (int version = fromVersion; version < currentVersion(); ++version) {
        // IMMEDIATE takes the write lock at the start, so a competing writer shows up here and not
        // halfway through a step.
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            *error = query.lastError();
            return false;
        }
        bool ok = true;
        if (version == 0) {
            // The id and the version table commit along with the first tables, so inspect never
            // meets a file that has only some of them.
            ok = run(db,
                     {QStringLiteral("CREATE TABLE schema_version(version INTEGER NOT NULL)"),
                      QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId)},
                     error);
        }
        ok = ok && steps()[size_t(version)](db, error);
        ok = ok && run(db,
                       {QStringLiteral("DELETE FROM schema_version"),
                        QStringLiteral("INSERT INTO schema_version(version) VALUES (%1)").arg(version + 1)},
                       error);
        if (!ok || !query.exec(QStringLiteral("COMMIT"))) {
            // When a statement failed, run has already filled in the error; only a failed COMMIT
            // is still to be fetched, and before ROLLBACK replaces it.
            if (ok)
                *error = query.lastError();
            query.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return true;
}

int resultCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // The low byte of an extended SQLite code is its primary code: 517 (busy, stale snapshot)
    // becomes 5 (busy). An error without a numeric code gives -1.
    return ok ? (code & 0xff) : -1;
}

} // namespace HistorySchema
