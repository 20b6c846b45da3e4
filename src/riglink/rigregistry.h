#pragma once

#include "riglink/linkevent.h"
#include "riglink/linklimits.h"
#include "riglink/rigrecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

class Clock;

// Owns every RigRecord for the life of the program, online or not. Fed with
// link batches on the GUI thread; everything it does is visible through its
// signals, which the rig table, the alarms and the run log use.
class RigRegistry : public QObject {
    Q_OBJECT
public:
    static constexpr int SilenceSeconds = 180;
    // Rows at most, online or not: twice the largest farm the monitor is
    // built for. A new rig beyond it is refused with one run-log line.
    static constexpr int MaxRigs = 20000;
    // A full registry makes room for a new rig by removing offline rows that
    // were online for less than this in all; longer ones are real rigs and stay.
    static constexpr qint64 KeptOnlineMs = 10 * 60 * 1000;
    // New rigs (rows with an identity) one source address may add per hour;
    // beyond it the address's new rigs get no row (docs/protocol.md).
    void setNewRigsPerAddressPerHour(int budget);
    // Connections that never said which rig they are are not logged one by
    // one; each source address gets one line for them at most this often.
    static constexpr int InvalidSummarySeconds = 60;
    // A row shows a real rig once one of its connections has lasted one report
    // interval of the agent; until then its lines are held, and a connection
    // gone sooner is only counted like the nameless ones. Tests set 0 to see
    // every line at once.
    static constexpr int ProvenSeconds = 10;
    void setProvenSeconds(int seconds) { m_provenSeconds = seconds; }

    explicit RigRegistry(const Clock& clock, QObject* parent = nullptr);

    // Looks up the hardware address of a rig's IP (the ARP table); used when
    // hardware identity is on. Tests replace it.
    using HardwareLookup = std::function<QString(const QString& ip)>;
    void setHardwareLookup(HardwareLookup lookup);
    // 增强无盘兼容性: identify reconnecting rigs by hardware address, not pcid.
    void setHardwareIdentity(bool on);
    bool hardwareIdentity() const { return m_hardwareIdentity; }

    void applyBatch(const LinkBatch& batch);
    // Marks rigs silent for more than SilenceSeconds; returns their keys.
    // Also writes the summary of invalid connections once it is due.
    QList<RigKey> checkSilence();
    // Every connection is gone (service stopped): all rigs go offline.
    void markAllOffline();

    const RigRecord* find(RigKey key) const;
    const RigRecord* findByConnection(ConnectionId connection) const;
    // Keys in the order the rigs first appeared.
    const std::vector<RigKey>& keys() const { return m_order; }
    int size() const { return int(m_order.size()); }
    int onlineCount() const { return m_onlineCount; }
    // Sum of `speed` per coin over the online rigs; the main-coin part of a
    // "|" value counts for its coin; unparsable values count as 0.
    QMap<QString, double> totalsByCoin() const;
    // Connections checkSilence() asked the link to close, since the registry was made.
    quint64 silenceCloses() const { return m_silenceCloses; }
    // Offline rows removed to make room for new rigs, and new rigs refused
    // for their address's budget, since the registry was made.
    quint64 evictedRows() const { return m_evictedRows; }
    quint64 budgetRefusals() const { return m_budgetRefusals; }
    // Connections that closed without saying which rig they are, since the registry was made.
    quint64 invalidConnections() const { return m_invalidTotal; }

    // Removes an offline rig; an online one is kept and false returned.
    bool remove(RigKey key);
    // The same for many rigs at once (the table's 删除选中): one pass over the
    // arrival order however many go. Returns the keys removed.
    QList<RigKey> remove(const QList<RigKey>& keys);

signals:
    void rigAdded(RigKey key);
    void rigRemoved(RigKey key);
    // One signal per applied batch, listing every rig whose record changed.
    void rigsChanged(const QList<RigKey>& keys);
    void rigOnline(RigKey key);
    // A rig went offline: its connection closed or the service stopped.
    void rigOffline(RigKey key);
    // No data for more than SilenceSeconds; the rig is offline now too.
    void rigSilent(RigKey key);
    void rigStateChanged(RigKey key, RigState previous, RigState current);
    void configReceived(RigKey key);
    void onlineCountChanged(int count);
    // The link's notes and the rig texts for the run log.
    void logEntry(const QString& text);
    void logNote(const QString& text);
    // Asks the link to drop a connection (a silent rig).
    void closeConnectionRequested(ConnectionId connection);

private:
    struct Entry {
        RigRecord record;
        quint64 stamp = 0;             // last change, to list each rig once per batch
        bool awaitingIdentity = false; // created before its rig said who it is
        bool proven = false;           // a connection of it lasted ProvenSeconds
        // Its notes (false) and run-log lines (true) while awaitingIdentity or
        // not proven: written once the rig has said who it is and stayed,
        // dropped when it never does.
        QList<std::pair<bool, QString>> held;
        // Its share of the totals: counted for a coin while online.
        bool counted = false;
        QString countedCoin;
        double countedRate = 0;
        // The evidence that a real rig stands behind the row: time online
        // before the current connection, reports, and its place among the
        // rows a full registry may remove (while offline).
        qint64 onlineMs = 0;
        QDateTime onlineSince;
        quint64 reports = 0;
        bool ranked = false;
        std::tuple<qint64, quint64, qint64, RigKey> rank;
    };
    // Offline rows by how little shows a rig behind them: least time online,
    // then fewest reports, then the longest unheard of.
    using Rank = std::tuple<qint64, quint64, qint64, RigKey>;
    struct AddressBudget {
        QDateTime since; // start of the hour
        int created = 0;
        bool noted = false;
    };
    struct CoinTotal {
        double sum = 0;
        int rigs = 0;
    };
    // A connection that has not reported yet: no record until it does.
    struct Pending {
        QDateTime since;
        QString ip;
        int id = 0;
    };

    void beginChange();
    void endChange();
    void touch(Entry& entry);
    void onConnected(const LinkEvent& event);
    void onStatus(const LinkEvent& event);
    void onConfig(const LinkEvent& event);
    void onDisconnected(const LinkEvent& event);
    // Nothing when the registry is full.
    Entry* attach(ConnectionId connection, const Pending& pending, const StatusReport& report);
    // Whether the address may add one more rig this hour (says so once an hour when not).
    bool newRigAllowed(const QString& ip);
    void countNewRig(const QString& ip);
    // Removes the offline row with the least evidence of a rig; false when none may go.
    bool evictOne();
    void noteEvictions();
    void markOnline(Entry& entry);
    void rank(Entry& entry);
    void unrank(Entry& entry);
    // Removes an offline row that never learnt its rig's identity.
    void expireIfNameless(RigKey key);
    // A run-log line (entry) or note, held until the row shows a real rig.
    void say(Entry& entry, bool runLog, const QString& text);
    bool holding(const Entry& entry) const { return entry.awaitingIdentity || !entry.proven; }
    // Writes the held lines once the row has an identity and has stayed ProvenSeconds.
    void settle(Entry& entry);
    // Writes the held lines now; the row counts as proven.
    void writeHeld(Entry& entry);
    // The row's connection ended: its lines go, or it is only counted.
    void endConnection(Entry& entry, const QString& offlineLine, const QString& offlineNote = {});
    // A connection from ip closed without an identity, or (brief) before it was proven.
    void countInvalid(const QString& ip, bool brief = false);
    // The invalid connections' lines, when a minute has passed (or always).
    void reportInvalid(bool always);
    Entry& takeOver(Entry& temporary, RigKey old);
    void applyReport(Entry& entry, const StatusReport& report);
    // Stores what the report carries; returns the state it puts the rig in.
    RigState fillReport(Entry& entry, const StatusReport& report);
    void setState(Entry& entry, RigState state);
    void recount(Entry& entry);
    void uncount(Entry& entry);
    void goOffline(Entry& entry);
    RigKey findOffline(const QString& hardware, const QString& pcid) const;
    bool hasOnline(const QString& pcid) const;
    void setPcid(RigRecord& record, const QString& pcid);
    void erase(RigKey key);
    // Drops a record from every index but the arrival order.
    void forget(RigKey key);
    QString nameOf(const RigRecord& record) const;

    const Clock& m_clock;
    HardwareLookup m_lookup;
    bool m_hardwareIdentity = false;
    std::unordered_map<RigKey, Entry> m_records; // node-based: find() pointers stay valid
    std::vector<RigKey> m_order;
    QHash<ConnectionId, RigKey> m_byConnection;
    QHash<ConnectionId, Pending> m_pending;
    QMultiHash<QString, RigKey> m_byPcid;
    QMultiHash<QString, RigKey> m_byHardware;
    QHash<QString, CoinTotal> m_totals; // coin as rigs write it -> online rigs' sum
    RigKey m_nextKey = 1;
    int m_nextId = 1;
    int m_onlineCount = 0;
    int m_onlineBefore = 0;
    quint64 m_stamp = 0;
    quint64 m_silenceCloses = 0;
    bool m_fullNoted = false;
    int m_newRigsPerHour = SettingKeys::NewRigsPerAddressPerHour.defaultNumber();
    std::set<Rank> m_ranked;
    QHash<QString, AddressBudget> m_budgets;
    quint64 m_evictedRows = 0;
    quint64 m_budgetRefusals = 0;
    // The eviction episode being counted: rows per address, said once it ends.
    QHash<QString, int> m_evictedFrom;
    int m_evictedInEpisode = 0;
    QDateTime m_episodeSince;
    quint64 m_evictedAtCheck = 0; // m_evictedRows at the last silence check
    QList<RigKey> m_changed;
    QMap<QString, int> m_invalid; // by source address, since m_invalidSince
    QMap<QString, int> m_brief;   // likewise, rigs gone before m_provenSeconds
    int m_provenSeconds = ProvenSeconds;
    QDateTime m_invalidSince;
    quint64 m_invalidTotal = 0;
};
