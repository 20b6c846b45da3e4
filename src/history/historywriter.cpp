/*
 * Records samples, events and farm minutes in an SQLite database, then condenses and trims them.
 * open must succeed first; write stores a batch in one transaction and pass does the upkeep.
 * Points of a running hour live in m_open and open_samples, move to samples once a later hour
 * begins, and whole days of samples become rollups. The caches must mirror the file, so a write
 * that is rolled back clears m_cachesValid and the next write or pass reads them again.
 */
#include "history/historywriter.h"

#include "history/historyschema.h"
#include "history/historytexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

using namespace HistoryCodec;

namespace {

// Times are cut into hour numbers (ms / HourMs) and day numbers (hour / 24), which key the tables:
// hour 480010 lies in day 20000, whose hours are 480000 to 480023.
constexpr qint64 HourMs = 3600 * 1000;
constexpr qint64 DayMs = 24 * HourMs;
// last_ms is kept to within this, so that a batch does not touch every rig row.
constexpr qint64 LastSeenGranularityMs = HourMs;

// Qt binds a null QString as NULL; every text column is NOT NULL.
QString text(const QString& value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// Rounds down for negative values too, where plain division rounds towards zero: floorDiv(-1, 24)
// is -((1 + 23) / 24) = -1, not 0. by must be positive.
qint64 floorDiv(qint64 value, qint64 by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

// The name a file set aside gets: its date, and a number if that is taken.
QString asideName(const QString& path, const QString& why)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = QStringLiteral("%1.%2.%3").arg(path, stamp, why);
    // The -wal name is checked as well because open renames the journal files along with the
    // database. The first retry gives path.stamp-2.why.
    for (int n = 2; QFile::exists(name) || QFile::exists(name + QStringLiteral("-wal")); ++n)
        name = QStringLiteral("%1.%2-%3.%4").arg(path, stamp).arg(n).arg(why);
    return name;
}

} // namespace

// The prepared statements of one connection, kept so that batches reuse them instead of parsing
// the SQL again. They hold on to the connection, so close drops them before disconnecting. Values
// are bound by position: the addBindValue calls must follow the order of the question marks.
struct HistoryWriter::Statements {
    explicit Statements(const QSqlDatabase& db)
        : insertRig(db), renameRig(db), touchRig(db), insertLabel(db), findLabel(db), putOpen(db),
          insertEvent(db), getFarm(db), putFarm(db), putFarmHour(db), insertSample(db), getSample(db),
          updateSample(db), samplesOfHour(db), putRollup(db), setMeta(db), query(db)
    {}
    // Stops at the first statement that does not compile. SQLite looks up tables and columns while
    // preparing, so open calls this only after migrate.
    bool prepare()
    {
        return insertRig.prepare(
                   QStringLiteral("INSERT INTO rigs(identity, name, last_ms) VALUES (?, ?, ?)")) &&
               renameRig.prepare(QStringLiteral("UPDATE rigs SET name = ? WHERE id = ?")) &&
               touchRig.prepare(QStringLiteral("UPDATE rigs SET last_ms = ? WHERE id = ?")) &&
               insertLabel.prepare(
                   QStringLiteral("INSERT OR IGNORE INTO labels(coin, unit) VALUES (?, ?)")) &&
               findLabel.prepare(QStringLiteral("SELECT id FROM labels WHERE coin = ? AND unit = ?")) &&
               putOpen.prepare(
                   QStringLiteral("INSERT OR REPLACE INTO open_samples(hour, rig, data) VALUES (?, ?, ?)")) &&
               insertEvent.prepare(
                   QStringLiteral("INSERT INTO events(time_ms, rig, kind, text) VALUES (?, ?, ?, ?)")) &&
               getFarm.prepare(QStringLiteral("SELECT data FROM farm WHERE hour = ? AND label = ?")) &&
               putFarm.prepare(
                   QStringLiteral("INSERT OR REPLACE INTO farm(hour, label, data) VALUES (?, ?, ?)")) &&
               putFarmHour.prepare(QStringLiteral("INSERT OR REPLACE INTO farm_hours(hour, label, hashrate, "
                                                  "online, alarmed, minutes) VALUES (?, ?, ?, ?, ?, ?)")) &&
               insertSample.prepare(
                   QStringLiteral("INSERT OR IGNORE INTO samples(hour, rig, data) VALUES (?, ?, ?)")) &&
               getSample.prepare(QStringLiteral("SELECT data FROM samples WHERE hour = ? AND rig = ?")) &&
               updateSample.prepare(
                   QStringLiteral("UPDATE samples SET data = ? WHERE hour = ? AND rig = ?")) &&
               samplesOfHour.prepare(QStringLiteral("SELECT rig, data FROM samples WHERE hour = ? UNION ALL "
                                                    "SELECT rig, data FROM open_samples WHERE hour = ?")) &&
               putRollup.prepare(
                   QStringLiteral("INSERT OR REPLACE INTO rollups(day, rig, data) VALUES (?, ?, ?)")) &&
               setMeta.prepare(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)"));
    }
    // query is the one left unprepared: several methods run one-off SQL on it, so its rows must be
    // read out before anything else uses it.
    QSqlQuery insertRig, renameRig, touchRig, insertLabel, findLabel, putOpen, insertEvent, getFarm, putFarm,
        putFarmHour, insertSample, getSample, updateSample, samplesOfHour, putRollup, setMeta, query;
};

HistoryWriter::HistoryWriter(const QString& path, const QString& connectionName)
    : m_path(path), m_name(connectionName)
{}

HistoryWriter::~HistoryWriter()
{
    close();
}

QSqlDatabase HistoryWriter::database() const
{
    return QSqlDatabase::database(m_name, false);
}

// Works with nothing open as well, which open relies on when it calls this first. The statements
// go before the connection they use.
void HistoryWriter::close()
{
    m_statements.reset();
    if (QSqlDatabase::contains(m_name))
        HistorySchema::disconnect(m_name);
    m_cachesValid = false;
}

// Connects, inspects the file, sets it aside if it cannot be used, then migrates, prepares and
// loads the caches, each step needing the one before. The early returns drop the connection and
// leave the reason in failure; note tells of a file set aside while opening goes on with a new
// one.
HistoryWriter::Opened HistoryWriter::open(bool damaged)
{
    close();
    Opened opened;
    QSqlDatabase db = HistorySchema::connect(m_name, m_path, false);
    int version = 0;
    HistorySchema::FileState state = HistorySchema::inspect(db, m_path, &version);
    // inspect may find nothing wrong with a file the caller calls damaged; the caller's word wins.
    // A missing file leaves nothing to set aside.
    if (damaged && state != HistorySchema::FileState::Missing)
        state = HistorySchema::FileState::NotDatabase;
    if (state == HistorySchema::FileState::NotDatabase || state == HistorySchema::FileState::Foreign ||
        state == HistorySchema::FileState::Newer) {
        // The local handle is dropped first since Qt counts each QSqlDatabase copy as a use of the
        // connection, and the connection goes before the rename because Windows normally refuses
        // to rename a file that is open.
        db = QSqlDatabase();
        HistorySchema::disconnect(m_name);
        const QString why = state == HistorySchema::FileState::NotDatabase ? QStringLiteral("corrupt")
                                                                           : QStringLiteral("foreign");
        const QString aside = asideName(m_path, why);
        // If the rename fails, the file keeps its name and no new one is started.
        if (!QFile::rename(m_path, aside)) {
            opened.failure = HistoryTexts::SetAsideFailed.arg(QDir::toNativeSeparators(m_path),
                                                              QDir::toNativeSeparators(aside));
            return opened;
        }
        // The journal files go with it, so that the file set aside stays whole.
        for (const QString& suffix :
             {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            if (QFile::exists(m_path + suffix))
                QFile::rename(m_path + suffix, aside + suffix);
        const QString file = QDir::toNativeSeparators(m_path);
        const QString newName = QDir::toNativeSeparators(aside);
        if (state == HistorySchema::FileState::NotDatabase)
            opened.note = HistoryTexts::SetAsideCorrupt.arg(file, newName);
        else if (state == HistorySchema::FileState::Foreign)
            opened.note = HistoryTexts::SetAsideForeign.arg(file, newName);
        else
            opened.note = HistoryTexts::SetAsideNewer.arg(file, newName).arg(version);
        // Connects to the path that is now free, with version back at 0 so that migrate does not
        // start from the old file's number; the note for a newer file still needed that number.
        db = HistorySchema::connect(m_name, m_path, false);
        version = 0;
    }
    if (!db.isOpen()) {
        opened.failure = db.lastError().text();
        close();
        return opened;
    }
    QSqlError error;
    if (!HistorySchema::setUp(db, true) || !HistorySchema::migrate(db, version, &error)) {
        m_error = error;
        // setUp passes no error out, so when it fails error is still empty and the word WAL is
        // given as the reason.
        opened.failure = error.isValid() ? error.text() : QStringLiteral("WAL");
        close();
        return opened;
    }
    m_statements = std::make_unique<Statements>(db);
    if (!m_statements->prepare() || !loadCaches()) {
        opened.failure = m_statements ? m_statements->insertRig.lastError().text() : m_error.text();
        close();
        return opened;
    }
    opened.ok = true;
    return opened;
}

// Records the error and returns false, so that callers can write "exec() || fail(...)". Later
// successes do not clear m_error.
bool HistoryWriter::fail(const QSqlError& error)
{
    m_error = error;
    return false;
}

// Judges the last recorded failure, as the two methods below do, so it means something only after
// a method here has returned false.
bool HistoryWriter::errorIsCorrupt() const
{
    const int code = HistorySchema::resultCode(m_error);
    return code == HistorySchema::SqliteCorrupt || code == HistorySchema::SqliteNotADatabase;
}

// These codes blame the values rather than the file or the disk: too long, against a constraint or
// of the wrong type.
bool HistoryWriter::errorIsBadData() const
{
    const int code = HistorySchema::resultCode(m_error);
    return code == HistorySchema::SqliteTooBig || code == HistorySchema::SqliteConstraint ||
           code == HistorySchema::SqliteMismatch;
}

bool HistoryWriter::errorIsFull() const
{
    return HistorySchema::resultCode(m_error) == HistorySchema::SqliteFull;
}

bool HistoryWriter::exec(const QString& sql)
{
    QSqlQuery& query = m_statements->query;
    return query.exec(sql) || fail(query.lastError());
}

// IMMEDIATE takes SQLite's write lock at once, so a competing writer shows up here and not halfway
// through a batch.
bool HistoryWriter::begin()
{
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}

// A COMMIT that fails, for instance because the database is busy, can leave the transaction open,
// and SQLite would then refuse the next BEGIN. The ROLLBACK ends it; m_error keeps the reason the
// COMMIT gave.
bool HistoryWriter::commit()
{
    if (exec(QStringLiteral("COMMIT")))
        return true;
    const QSqlError error = m_error;
    m_statements->query.exec(QStringLiteral("ROLLBACK"));
    m_error = error;
    return false;
}

// Rebuilds rigs, labels, open hours and the rollup mark from the file. m_farm is only emptied:
// write fetches its hours when it needs them. m_cachesValid is set last, so a read that fails
// halfway leaves the caches invalid.
bool HistoryWriter::loadCaches()
{
    if (!m_statements)
        return false;
    m_rigs.clear();
    m_labels.clear();
    m_open.clear();
    m_farm.clear();
    QSqlQuery& query = m_statements->query;
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, identity, name, last_ms FROM rigs")))
        return fail(query.lastError());
    while (query.next())
        m_rigs.insert(query.value(1).toString(),
                      {query.value(0).toLongLong(), query.value(2).toString(), query.value(3).toLongLong()});
    if (!query.exec(QStringLiteral("SELECT id, coin, unit FROM labels")))
        return fail(query.lastError());
    while (query.next())
        m_labels.insert({query.value(1).toString(), query.value(2).toString()}, query.value(0).toUInt());
    // The open hours must be back in memory before the next write, which replaces a whole
    // open_samples row with what m_open holds.
    if (!query.exec(QStringLiteral("SELECT hour, rig, data FROM open_samples")))
        return fail(query.lastError());
    while (query.next()) {
        Points points;
        // A damaged entry of the open hour is dropped rather than stopping the recording.
        if (decodePoints(query.value(2).toByteArray(), HistorySampleSeconds, points))
            m_open[{query.value(0).toLongLong(), query.value(1).toLongLong()}] = std::move(points);
    }
    // Keys sort by hour first, so the last one has the newest hour. Without open hours the
    // smallest number is used, and the first sample's hour replaces it.
    m_newestHour = m_open.empty() ? std::numeric_limits<qint64>::min() : m_open.rbegin()->first.first;
    if (!query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'rolled_through_day'")))
        return fail(query.lastError());
    // -1 means that no day has been rolled up yet, which makes day 0 the first candidate in
    // rollUpThrough.
    m_rolledThrough = query.next() ? query.value(0).toLongLong() : -1;
    query.finish();
    m_cachesValid = true;
    return true;
}

// Finds the rig's row id, adding the row on first sight, and returns -1 after recording an error.
// It also carries a new name and the last-seen time to the file; an empty name does not wipe a
// known one. Cache and file change together, so it belongs inside write's transaction.
qint64 HistoryWriter::rigId(const QString& identity, const QString& name, qint64 ms)
{
    auto it = m_rigs.find(identity);
    if (it == m_rigs.end()) {
        QSqlQuery& insert = m_statements->insertRig;
        insert.addBindValue(text(identity));
        insert.addBindValue(text(name));
        insert.addBindValue(ms);
        if (!insert.exec())
            return fail(insert.lastError()), -1;
        it = m_rigs.insert(identity, {insert.lastInsertId().toLongLong(), name, ms});
        return it->id;
    }
    // A renamed rig keeps its id: its history follows it.
    if (it->name != name && !name.isEmpty()) {
        QSqlQuery& rename = m_statements->renameRig;
        rename.addBindValue(name);
        rename.addBindValue(it->id);
        if (!rename.exec())
            return fail(rename.lastError()), -1;
        it->name = name;
    }
    // With a stored time of 10:00, a sample at 10:59 writes nothing and one at 11:00 moves
    // last_ms. A time before the stored one does not lower it.
    if (ms >= it->storedLastMs + LastSeenGranularityMs) {
        QSqlQuery& touch = m_statements->touchRig;
        touch.addBindValue(ms);
        touch.addBindValue(it->id);
        if (!touch.exec())
            return fail(touch.lastError()), -1;
        it->storedLastMs = ms;
    }
    return it->id;
}

// Gives the id of this pair of coin and unit; 0 means failure, which write checks for. The insert
// ignores a pair that is already there, so the lookup after it finds the id in both cases.
quint32 HistoryWriter::labelId(const QString& coin, const QString& unit)
{
    const auto key = std::make_pair(coin, unit);
    if (auto it = m_labels.constFind(key); it != m_labels.constEnd())
        return *it;
    QSqlQuery& insert = m_statements->insertLabel;
    insert.addBindValue(text(coin));
    insert.addBindValue(text(unit));
    QSqlQuery& find = m_statements->findLabel;
    find.addBindValue(text(coin));
    find.addBindValue(text(unit));
    if (!insert.exec())
        return fail(insert.lastError()), 0;
    if (!find.exec() || !find.next())
        return fail(find.lastError()), 0;
    const quint32 id = find.value(0).toUInt();
    find.finish();
    m_labels.insert(key, id);
    return id;
}

// Stores a batch whole or not at all: samples, events, farm minutes and the closing of past hours
// share one transaction. The caches change ahead of the commit, so a failure on the way rolls back
// and leaves them to be reloaded.
bool HistoryWriter::write(const HistoryBatch& batch)
{
    if (!m_statements)
        return false;
    if (!m_cachesValid && !loadCaches())
        return false;
    if (!begin())
        return false;
    bool ok = true;
    std::set<Key> touched;
    std::set<qint64> staleDays;
    for (const RigSample& sample : batch.samples) {
        const qint64 rig = rigId(sample.identity, sample.name, sample.startMs);
        const quint32 label = labelId(sample.coin, sample.unit);
        if (rig < 0 || label == 0) {
            ok = false;
            break;
        }
        const qint64 hour = floorDiv(sample.startMs, HourMs);
        insertOrdered(m_open[{hour, rig}], fromSample(sample, label));
        touched.insert({hour, rig});
        m_newestHour = std::max(m_newestHour, hour);
        // Samples for a day already rolled up make its rollup outdated: with m_rolledThrough at
        // 19999, hour 479990 is in day 19999 and marks it stale, while hour 480000 does not.
        if (floorDiv(hour, 24) <= m_rolledThrough)
            staleDays.insert(floorDiv(hour, 24));
    }
    // A rig's hour is one row, written once per batch however many samples came in. It is replaced
    // with all points so far, so a restart can pick the hour up where the last commit left it.
    for (auto it = touched.begin(); ok && it != touched.end(); ++it) {
        QSqlQuery& put = m_statements->putOpen;
        put.addBindValue(it->first);
        put.addBindValue(it->second);
        put.addBindValue(encodePoints(m_open[*it], HistorySampleSeconds, false));
        ok = put.exec() || fail(put.lastError());
    }
    for (auto it = batch.events.begin(); ok && it != batch.events.end(); ++it) {
        // A QVariant with a type and no value is null, so an event without an identity is stored
        // with NULL as its rig.
        QVariant rig(QMetaType::fromType<qint64>());
        if (!it->identity.isEmpty()) {
            const qint64 id = rigId(it->identity, it->name, it->timeMs);
            if (id < 0) {
                ok = false;
                break;
            }
            rig = id;
        }
        QSqlQuery& insert = m_statements->insertEvent;
        insert.addBindValue(it->timeMs);
        insert.addBindValue(rig);
        insert.addBindValue(int(it->kind));
        insert.addBindValue(text(it->text));
        ok = insert.exec() || fail(insert.lastError());
    }
    std::set<Key> farmTouched;
    for (auto it = batch.farm.begin(); ok && it != batch.farm.end(); ++it) {
        const quint32 label = labelId(it->coin, it->unit);
        if (label == 0) {
            ok = false;
            break;
        }
        const Key key{floorDiv(it->startMs, HourMs), label};
        auto cached = m_farm.find(key);
        // The row is replaced whole further down, so minutes stored before a restart, or before
        // the hour left the cache, have to be fetched first or they would be lost.
        if (cached == m_farm.end()) {
            Minutes minutes;
            QSqlQuery& get = m_statements->getFarm;
            get.addBindValue(key.first);
            get.addBindValue(key.second);
            if (!get.exec()) {
                ok = fail(get.lastError());
                break;
            }
            if (get.next())
                decodeMinutes(get.value(0).toByteArray(), minutes);
            get.finish();
            cached = m_farm.emplace(key, std::move(minutes)).first;
        }
        insertOrdered(cached->second, {it->startMs, float(it->hashrate), it->online, it->alarmed});
        farmTouched.insert(key);
    }
    for (auto it = farmTouched.begin(); ok && it != farmTouched.end(); ++it) {
        const Minutes& minutes = m_farm[*it];
        QSqlQuery& put = m_statements->putFarm;
        put.addBindValue(it->first);
        put.addBindValue(it->second);
        put.addBindValue(encodeMinutes(minutes));
        ok = put.exec() || fail(put.lastError());
        // The hour's means, for the long farm charts.
        double hashrate = 0, online = 0, alarmed = 0;
        for (const Minute& minute : minutes) {
            hashrate += minute.hashrate;
            online += minute.online;
            alarmed += minute.alarmed;
        }
        // The means cover the minutes so far and are rewritten with each batch that touches the
        // hour: two minutes with 90 and 100 rigs online give 95, with 2 in the minutes column.
        const double n = double(minutes.size());
        QSqlQuery& hour = m_statements->putFarmHour;
        hour.addBindValue(it->first);
        hour.addBindValue(it->second);
        hour.addBindValue(hashrate / n);
        hour.addBindValue(online / n);
        hour.addBindValue(alarmed / n);
        hour.addBindValue(qint64(minutes.size()));
        ok = ok && (hour.exec() || fail(hour.lastError()));
    }
    // An hour is complete once a later one has begun.
    if (ok && !m_open.empty())
        ok = moveHoursBefore(m_newestHour, staleDays);
    ok = ok && markStale(staleDays);
    if (!ok || !commit()) {
        if (ok == false) {
            const QSqlError error = m_error;
            m_statements->query.exec(QStringLiteral("ROLLBACK"));
            m_error = error;
        }
        // What the caches took from the batch is gone from the file: read them again.
        m_cachesValid = false;
        return false;
    }
    // farmTouched sorts by hour, so its last key has the newest hour written. If that is 480005,
    // hours from 480004 on stay cached; an older one is read from the file again if a late minute
    // needs it.
    if (!farmTouched.empty()) {
        const qint64 keepFrom = farmTouched.rbegin()->first - 1;
        for (auto it = m_farm.begin(); it != m_farm.end();)
            it = it->first.first < keepFrom ? m_farm.erase(it) : std::next(it);
    }
    return true;
}

// Moves the open hours before the given one from open_samples to samples, and notes the days whose
// rollup that outdates. Needs a running transaction. m_open loses the hours before the commit, so
// a caller whose transaction fails must mark the caches invalid.
bool HistoryWriter::moveHoursBefore(qint64 hour, std::set<qint64>& staleDays)
{
    bool moved = false;
    for (auto it = m_open.begin(); it != m_open.end() && it->first.first < hour; ++it) {
        moved = true;
        const QByteArray blob = encodePoints(it->second, HistorySampleSeconds, true);
        QSqlQuery& insert = m_statements->insertSample;
        insert.addBindValue(it->first.first);
        insert.addBindValue(it->first.second);
        insert.addBindValue(blob);
        if (!insert.exec())
            return fail(insert.lastError());
        if (floorDiv(it->first.first, 24) <= m_rolledThrough)
            staleDays.insert(floorDiv(it->first.first, 24));
        // INSERT OR IGNORE affects no row when this rig already has one for the hour, which leads
        // to the merge below.
        if (insert.numRowsAffected() > 0)
            continue;
        // The hour was closed before and gets samples again (the clock set
        // back): both sets stay, in time order.
        QSqlQuery& get = m_statements->getSample;
        get.addBindValue(it->first.first);
        get.addBindValue(it->first.second);
        if (!get.exec())
            return fail(get.lastError());
        Points points;
        if (get.next())
            decodePoints(get.value(0).toByteArray(), HistorySampleSeconds, points);
        get.finish();
        for (const Point& point : it->second)
            insertOrdered(points, point);
        QSqlQuery& update = m_statements->updateSample;
        update.addBindValue(encodePoints(points, HistorySampleSeconds, true));
        update.addBindValue(it->first.first);
        update.addBindValue(it->first.second);
        if (!update.exec())
            return fail(update.lastError());
    }
    if (!moved)
        return true;
    QSqlQuery& query = m_statements->query;
    query.prepare(QStringLiteral("DELETE FROM open_samples WHERE hour < ?"));
    query.addBindValue(hour);
    if (!query.exec())
        return fail(query.lastError());
    // The smallest rig number makes the bound the first possible key of hour, so the entries from
    // that hour on stay.
    m_open.erase(m_open.begin(), m_open.lower_bound({hour, std::numeric_limits<qint64>::min()}));
    return true;
}

// The marks are written in the same transaction as the samples, so the need for a new rollup
// survives a restart. pass works them off; a day marked twice stays one row.
bool HistoryWriter::markStale(const std::set<qint64>& days)
{
    QSqlQuery& query = m_statements->query;
    for (qint64 day : days) {
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO stale_days(day) VALUES (?)"));
        query.addBindValue(day);
        if (!query.exec())
            return fail(query.lastError());
    }
    return true;
}

// Condenses a day's samples into one point per rig and hour and replaces the rollup rows of those
// rigs. The samples are read before begin, so the write lock is held only while the results are
// stored. It serves new days and stale ones alike.
bool HistoryWriter::rollUpDay(qint64 day)
{
    // Hour by hour, so that a day of 10,000 rigs never sits in memory whole.
    std::map<qint64, Points> rollups;
    QSqlQuery& hourRows = m_statements->samplesOfHour;
    hourRows.setForwardOnly(true);
    std::map<qint64, Points> ofHour;
    for (qint64 hour = day * 24; hour < day * 24 + 24; ++hour) {
        hourRows.addBindValue(hour);
        hourRows.addBindValue(hour);
        if (!hourRows.exec())
            return fail(hourRows.lastError());
        ofHour.clear();
        while (hourRows.next()) {
            Points points;
            // A row that cannot be decoded is left out of the rollup instead of stopping it.
            if (!decodePoints(hourRows.value(1).toByteArray(), HistorySampleSeconds, points))
                continue;
            // A rig can have a row in both samples and open_samples for the same hour, so its
            // points are merged before they are condensed.
            Points& all = ofHour[hourRows.value(0).toLongLong()];
            for (const Point& point : points)
                insertOrdered(all, point);
        }
        hourRows.finish();
        // The hours are walked upwards, so each rig's points end up in time order, at most 24 of
        // them.
        for (const auto& [rig, points] : ofHour)
            if (!points.empty())
                rollups[rig].push_back(rollUp(points.data(), points.data() + points.size(), hour * HourMs));
    }
    if (!begin())
        return false;
    bool ok = true;
    for (auto it = rollups.begin(); ok && it != rollups.end(); ++it) {
        QSqlQuery& put = m_statements->putRollup;
        put.addBindValue(day);
        put.addBindValue(it->first);
        put.addBindValue(encodePoints(it->second, HistoryRollupSeconds, true));
        ok = put.exec() || fail(put.lastError());
    }
    QSqlQuery& query = m_statements->query;
    if (ok) {
        // The stale mark goes in the same transaction as the new rollup, so a failure leaves the
        // day still marked.
        query.prepare(QStringLiteral("DELETE FROM stale_days WHERE day = ?"));
        query.addBindValue(day);
        ok = query.exec() || fail(query.lastError());
    }
    // Redoing a stale day must not pull the mark back: day 19990 done again leaves 19999 in place.
    if (ok && day > m_rolledThrough) {
        QSqlQuery& meta = m_statements->setMeta;
        meta.addBindValue(QStringLiteral("rolled_through_day"));
        meta.addBindValue(day);
        ok = meta.exec() || fail(meta.lastError());
    }
    if (!ok) {
        const QSqlError error = m_error;
        query.exec(QStringLiteral("ROLLBACK"));
        m_error = error;
        return false;
    }
    // m_rolledThrough follows only a successful commit, so after a failure the day is still due.
    if (!commit())
        return false;
    m_rolledThrough = std::max(m_rolledThrough, day);
    return true;
}

// Rolls up the days after m_rolledThrough up to lastDay, going from one day with samples to the
// next. With the mark at 100, lastDay 200 and the next samples in hour 3600, days 101 to 149 are
// passed over and day 150 is done. A lastDay at or before the mark changes nothing.
bool HistoryWriter::rollUpThrough(qint64 lastDay)
{
    QSqlQuery& query = m_statements->query;
    query.setForwardOnly(true);
    qint64 day = m_rolledThrough + 1;
    while (day <= lastDay) {
        // The next day with samples: a monitor that was off for months does
        // not walk through the empty days.
        query.prepare(
            QStringLiteral("SELECT min(hour) FROM (SELECT min(hour) AS hour FROM samples WHERE hour >= ? "
                           "UNION ALL SELECT min(hour) FROM open_samples WHERE hour >= ?)"));
        query.addBindValue(day * 24);
        query.addBindValue(day * 24);
        if (!query.exec())
            return fail(query.lastError());
        const QVariant next = query.next() ? query.value(0) : QVariant();
        query.finish();
        if (next.isNull() || floorDiv(next.toLongLong(), 24) > lastDay)
            break;
        day = floorDiv(next.toLongLong(), 24);
        if (!rollUpDay(day))
            return false;
        ++day;
    }
    // Empty days at the end count as done too, so the next search starts after them; samples that
    // reach them later make them stale in write.
    if (lastDay > m_rolledThrough) {
        QSqlQuery& meta = m_statements->setMeta;
        meta.addBindValue(QStringLiteral("rolled_through_day"));
        meta.addBindValue(lastDay);
        if (!meta.exec())
            return fail(meta.lastError());
        m_rolledThrough = lastDay;
    }
    return true;
}

// Goes by the samples' own time: the day of the newest hour may still be running, so the day
// before it is the last complete one. Hour 480010 gives day 19999. Without open hours m_newestHour
// may be no real hour, hence the early return.
bool HistoryWriter::rollUpCompleteDays()
{
    if (!m_statements || m_open.empty())
        return true;
    return rollUpThrough(floorDiv(m_newestHour, 24) - 1);
}

// Deletes the rows below cutoff in slices, each in its own transaction, so that none gets long and
// between runs outside them. Each round starts at the oldest row left, which jumps over gaps:
// cutoff 1000, step 6 and oldest 980 delete below 986. Rows at cutoff itself stay.
bool HistoryWriter::deleteChunked(const QString& table, const QString& column, qint64 cutoff, qint64 step,
                                  const std::function<void()>& between)
{
    QSqlQuery& query = m_statements->query;
    query.setForwardOnly(true);
    for (;;) {
        if (!query.exec(QStringLiteral("SELECT min(%1) FROM %2").arg(column, table)))
            return fail(query.lastError());
        const QVariant oldest = query.next() ? query.value(0) : QVariant();
        query.finish();
        if (oldest.isNull() || oldest.toLongLong() >= cutoff)
            return true;
        if (!begin())
            return false;
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 < ?").arg(table, column));
        query.addBindValue(std::min(cutoff, oldest.toLongLong() + step));
        if (!query.exec()) {
            // The ROLLBACK runs on the same query object and replaces its lastError, so the
            // DELETE's error is copied first.
            const QSqlError error = query.lastError();
            query.exec(QStringLiteral("ROLLBACK"));
            return fail(error);
        }
        if (!commit())
            return false;
        between();
    }
}

// The upkeep, in an order that matters: hours past by the clock are closed, finished days rolled
// up, stale days redone, and only then old rows deleted, since rollups are made from samples. The
// steps commit separately, so a failure keeps what came before it. between is called after each
// stale day and each deleted slice.
bool HistoryWriter::pass(qint64 nowMs, const HistoryRetention& retention,
                         const std::function<void()>& between)
{
    if (!m_statements)
        return false;
    if (!m_cachesValid && !loadCaches())
        return false;
    // Hours nobody fills any more (the farm went quiet) are closed by the clock.
    const qint64 nowHour = floorDiv(nowMs, HourMs);
    if (!m_open.empty() && m_open.begin()->first.first < nowHour) {
        std::set<qint64> staleDays;
        if (!begin())
            return false;
        if (!moveHoursBefore(nowHour, staleDays) || !markStale(staleDays) || !commit()) {
            m_statements->query.exec(QStringLiteral("ROLLBACK"));
            // moveHoursBefore may have emptied m_open although the file still has those rows.
            m_cachesValid = false;
            return false;
        }
    }
    if (!rollUpThrough(floorDiv(nowMs, DayMs) - 1))
        return false;
    // Days that got samples after their rollup.
    QSqlQuery& query = m_statements->query;
    if (!query.exec(QStringLiteral("SELECT day FROM stale_days ORDER BY day")))
        return fail(query.lastError());
    // The list is read out first because rollUpDay runs its own SQL on the same query object and
    // deletes from stale_days.
    std::vector<qint64> stale;
    while (query.next())
        stale.push_back(query.value(0).toLongLong());
    query.finish();
    for (qint64 day : stale) {
        if (!rollUpDay(day))
            return false;
        between();
    }

    // A setting of 0 or less counts as one day. The divisions below round down, so the hour or day
    // the cutoff falls in is kept whole.
    const auto cutoff = [nowMs](int days) {
        return nowMs - qint64(std::max(days, 1)) * DayMs;
    };
    // Cutoffs and steps are in the unit of each table's column: hours, days or milliseconds. The
    // step of 1 << 20 days for stale_days spans over 2,800 years, so in practice that table is
    // trimmed in one slice.
    if (!deleteChunked(QStringLiteral("samples"), QStringLiteral("hour"),
                       floorDiv(cutoff(retention.sampleDays), HourMs), 6, between) ||
        !deleteChunked(QStringLiteral("rollups"), QStringLiteral("day"),
                       floorDiv(cutoff(retention.rollupDays), DayMs), 1, between) ||
        !deleteChunked(QStringLiteral("stale_days"), QStringLiteral("day"),
                       floorDiv(cutoff(retention.rollupDays), DayMs), 1 << 20, between) ||
        !deleteChunked(QStringLiteral("farm"), QStringLiteral("hour"),
                       floorDiv(cutoff(retention.farmDays), HourMs), 24 * 7, between) ||
        !deleteChunked(QStringLiteral("farm_hours"), QStringLiteral("hour"),
                       floorDiv(cutoff(retention.farmDays), HourMs), 24 * 30, between) ||
        !deleteChunked(QStringLiteral("events"), QStringLiteral("time_ms"), cutoff(retention.eventDays),
                       DayMs, between))
        return false;
    // Rigs nothing is kept of any more.
    const int longest =
        std::max({retention.sampleDays, retention.rollupDays, retention.farmDays, retention.eventDays});
    // (last_ms lags by at most an hour; a day more leaves no row behind that points to it.)
    query.prepare(QStringLiteral("DELETE FROM rigs WHERE last_ms < ?"));
    // With a longest retention of 180 days, a rig's row goes once last_ms is more than 181 days
    // old.
    query.addBindValue(cutoff(longest) - DayMs);
    if (!query.exec())
        return fail(query.lastError());
    // m_rigs still holds the ids of the deleted rows, and a rig that came back would be stored
    // under an id without a row; the next write or pass reloads the cache.
    if (query.numRowsAffected() > 0)
        m_cachesValid = false;
    return true;
}

// Stores ready-made rollups for one day in one transaction, replacing the rows of the rigs given
// and leaving the others alone. Unlike rollUpDay it touches neither stale_days nor the
// rolled-through mark, and it takes the rig ids as they are.
bool HistoryWriter::writeRollupDay(qint64 day, const std::vector<std::pair<qint64, Points>>& rigs)
{
    if (!begin())
        return false;
    for (const auto& [rig, points] : rigs) {
        QSqlQuery& put = m_statements->putRollup;
        put.addBindValue(day);
        put.addBindValue(rig);
        put.addBindValue(encodePoints(points, HistoryRollupSeconds, true));
        if (!put.exec()) {
            const QSqlError error = put.lastError();
            m_statements->query.exec(QStringLiteral("ROLLBACK"));
            return fail(error);
        }
    }
    return commit();
}
