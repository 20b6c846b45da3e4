/*
 * Drives a RigRegistry from a test without any network: each call builds link events and hands
 * them to applyBatch() directly. A test keeps the key that add() returns, and the later calls look
 * up the record's handle to address the right connection. RigFeed only refers to its registry,
 * which must outlive it, while RigFarm holds clock, registry and feed together.
 */
#pragma once

#include "riglink/linkevent.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"

#include <QString>

// Feeds a registry the way the link does, for tests of the rig table.
class RigFeed {
public:
    struct Rig {
        QString miner;
        QString coin = QStringLiteral("ETH");
        QString speed = QStringLiteral("30");
        QString code; // state code word; empty while mining
    };

    explicit RigFeed(RigRegistry& registry) : m_registry(registry) {}

    // Connects a rig and lets it report; returns its key.
    RigKey add(const Rig& rig)
    {
        const ConnectionId connection = m_next++;
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        up.peerIp = QStringLiteral("10.0.%1.%2").arg(connection / 250).arg(connection % 250 + 1);
        LinkEvent status;
        status.kind = LinkEvent::Kind::Status;
        status.connection = connection;
        status.status = reportOf(rig);
        status.status.set(StatusField::Pcid, QStringLiteral("pc-%1").arg(connection));
        status.status.set(StatusField::Version, u"3.2.1");
        // The connect event goes first, so the report that follows in the same batch belongs to a
        // known connection.
        m_registry.applyBatch({up, status});
        const RigRecord* record = m_registry.findByConnection(connection);
        return record ? record->key : 0;
    }

    RigKey add(const QString& miner, const QString& coin = QStringLiteral("ETH"),
               const QString& speed = QStringLiteral("30"))
    {
        return add(Rig{miner, coin, speed, {}});
    }

    // One batch with a new report from each rig.
    void report(const QList<RigKey>& keys, const QString& speed)
    {
        LinkBatch batch;
        for (RigKey key : keys) {
            const RigRecord* record = m_registry.find(key);
            // Keys that are unknown or offline are passed over, so a test may hand in its full
            // list.
            if (!record || !record->online)
                continue;
            LinkEvent status;
            status.kind = LinkEvent::Kind::Status;
            status.connection = record->handle;
            status.status.set(StatusField::Speed, speed);
            batch.push_back(status);
        }
        m_registry.applyBatch(batch);
    }

    void setField(RigKey key, StatusField::Index field, const QString& value)
    {
        LinkEvent status;
        status.kind = LinkEvent::Kind::Status;
        // The key must be in the registry, as the record is used directly.
        status.connection = m_registry.find(key)->handle;
        status.status.set(field, value);
        m_registry.applyBatch({status});
    }

    void disconnect(RigKey key)
    {
        LinkEvent down;
        down.kind = LinkEvent::Kind::Disconnected;
        down.connection = m_registry.find(key)->handle;
        m_registry.applyBatch({down});
    }

    static StatusReport reportOf(const Rig& rig)
    {
        StatusReport r;
        r.set(StatusField::Miner, rig.miner);
        r.set(StatusField::Coin, rig.coin);
        r.set(StatusField::Code, rig.code);
        // An empty speed leaves out all the figures, not just the speed, as for a rig that has
        // nothing to report yet.
        if (!rig.speed.isEmpty()) {
            r.set(StatusField::Speed, rig.speed);
            r.set(StatusField::Shares, u"100");
            r.set(StatusField::Rejected, u"1");
            r.set(StatusField::Newtime, u"12:30");
            r.set(StatusField::Delay, u"35ms");
            r.set(StatusField::Gpu, u"GPU0[65℃,30.00Mh/s]");
        }
        return r;
    }

private:
    RigRegistry& m_registry;
    ConnectionId m_next = 1;
};

struct RigFarmParts {
    ManualClock clock;
    RigRegistry registry{clock};
};

// A registry of its own with its feed.
struct RigFarm : RigFarmParts, RigFeed {
    // Bases are built in the order listed, so the registry exists before RigFeed refers to it. As
    // a member of RigFarm it would be built too late.
    RigFarm() : RigFeed(RigFarmParts::registry) {}
};
