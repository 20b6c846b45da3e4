#pragma once

#include "riglink/protocol.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <string>

// A registry fed with the events the link would hand it, and a sink that
// records what would go out on each connection.
struct FarmFixture {
    ManualClock clock;
    RigRegistry registry{clock};
    QList<QPair<ConnectionId, QByteArray>> sent;
    QList<ConnectionId> refusing; // connections whose send fails

    bool send(ConnectionId connection, const QByteArray& bytes)
    {
        if (refusing.contains(connection))
            return false;
        sent.append({connection, bytes});
        return true;
    }
    auto sink()
    {
        return [this](ConnectionId c, const QByteArray& bytes) {
            return send(c, bytes);
        };
    }

    // A rig online on connection c with this coin and card.
    RigKey rig(ConnectionId c, const QString& miner, const QString& coin,
               const QString& card = QStringLiteral("A"))
    {
        const std::string line =
            QStringLiteral("<矿工:%1><总算力:1><币种:%2><KH:%3><code:>{%pcid:PC%4!%version:3.2.1!}")
                .arg(miner, coin, card)
                .arg(c)
                .toStdString();
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = c;
        up.peerIp = QStringLiteral("10.0.0.%1").arg(c);
        LinkEvent report;
        report.kind = LinkEvent::Kind::Status;
        report.connection = c;
        report.status = parseStatus(line);
        registry.applyBatch({up, report});
        return registry.findByConnection(c)->key;
    }
    void answer(ConnectionId c, const QString& record)
    {
        LinkEvent e;
        e.kind = LinkEvent::Kind::Config;
        e.connection = c;
        e.config = parseRecordItems(QStringView(record));
        registry.applyBatch({e});
    }
    void drop(ConnectionId c)
    {
        LinkEvent e;
        e.kind = LinkEvent::Kind::Disconnected;
        e.connection = c;
        registry.applyBatch({e});
    }
};
