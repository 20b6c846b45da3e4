#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// The tables of history.sqlite, their versions and forward migrations, and
// the checks that tell our file from a damaged or foreign one
// (docs/history.md, "Schema").
namespace HistorySchema {

// The newest version this program knows; a file with a newer one is not
// ours to change.
int currentVersion();
// What the file's page size is set to when it is created.
inline constexpr int PageSize = 8192;
// Marks the file as ours ("RGMH").
inline constexpr int ApplicationId = 0x52474d48;

enum class FileState {
    Missing,     // no file, or an empty one: a new database is made
    Ours,        // at our version or an older one (migrated)
    NotDatabase, // not SQLite, or damaged
    Foreign,     // an SQLite file of another program
    Newer,       // ours, from a newer program
};

// One connection to path on the calling thread (each thread its own name).
QSqlDatabase connect(const QString& name, const QString& path, bool readOnly);
void disconnect(const QString& name);

// Looks at an open connection's file without changing it; version gets the
// file's schema version when it has one.
FileState inspect(QSqlDatabase& db, const QString& path, int* version);

// WAL, synchronous=NORMAL, the checkpoint and cache sizes; the page size on a
// new file. False when the file refuses WAL.
bool setUp(QSqlDatabase& db, bool writer);

// Brings a Missing or Ours file to currentVersion(), each step in its own
// transaction.
bool migrate(QSqlDatabase& db, int fromVersion, QSqlError* error);

// SQLite's result code behind a Qt SQL error (SQLITE_FULL is 13).
int resultCode(const QSqlError& error);
inline constexpr int SqliteCorrupt = 11;
inline constexpr int SqliteFull = 13;
inline constexpr int SqliteNotADatabase = 26;
inline constexpr int SqliteTooBig = 18;
inline constexpr int SqliteConstraint = 19;
inline constexpr int SqliteMismatch = 20;

} // namespace HistorySchema
