/*
 * Builds, entirely in memory, the link events that a farm of any size would produce, and supplies
 * a clock whose time changes only by assigning its public field. A rig adds a Connected event and
 * then a Status event with the same connection id, so a consumer reading the batch in order knows
 * the connection before its report. Event contents depend only on the rig's number and the name
 * pattern, so runs are repeatable.
 */
#pragma once

#include "base/clock.h"
#include "riglink/linkevent.h"

#include <QDateTime>
#include <QString>

// What the benchmarks share: a clock that stands still unless moved, and a
// farm of rigs as rigagent makes them (ETH with 6 GPUs, a name, an identity).
class BenchClock final : public Clock {
public:
    QDateTime now() const override { return m_now; }
    QDateTime m_now = QDateTime::currentDateTime();
};

// Each rig connects and reports once; `namePattern` gets the rig's number ("rig%1").
inline LinkBatch benchFarm(int rigs, const QString& namePattern = QStringLiteral("rig%1"))
{
    LinkBatch batch;
    batch.reserve(std::size_t(rigs) * 2);
    for (int rig = 0; rig < rigs; ++rig) {
        // Ids start at 1: rig 0 gets connection 1, and 0 is not used.
        const ConnectionId connection = ConnectionId(rig + 1);
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        // The rig number is spread over three octets: rig 70000 gives 10.1.17.112.
        up.peerIp = QStringLiteral("10.%1.%2.%3").arg(rig / 65536).arg(rig / 256 % 256).arg(rig % 256);
        batch.push_back(std::move(up));
        LinkEvent report;
        report.kind = LinkEvent::Kind::Status;
        report.connection = connection;
        QString gpus;
        for (int gpu = 0; gpu < 6; ++gpu)
            gpus += QStringLiteral("GPU%1[%2℃（55）,30.512Mh/s]").arg(gpu).arg(55 + (rig + gpu) % 20);
        report.status.set(StatusField::Miner, namePattern.arg(rig + 1, 5, 10, QLatin1Char('0')));
        // Matches the GPU text above: 6 times 30.512 is 183.072, so change both together.
        report.status.set(StatusField::Speed, QStringLiteral("183.072"));
        report.status.set(StatusField::Shares, QStringLiteral("1200"));
        report.status.set(StatusField::Rejected, QStringLiteral("3"));
        report.status.set(StatusField::Newtime, QStringLiteral("36:12"));
        report.status.set(StatusField::Delay, QStringLiteral("45"));
        report.status.set(StatusField::Gpu, gpus);
        report.status.set(StatusField::Coin, QStringLiteral("ETH"));
        report.status.set(StatusField::Card, QStringLiteral("N"));
        report.status.set(StatusField::Code, QString());
        // Sixteen hex digits, zero-padded, keep the identity distinct per rig: rig 255 ends in
        // "00ff".
        report.status.set(StatusField::Pcid, QStringLiteral("%1").arg(rig, 16, 16, QLatin1Char('0')));
        report.status.set(StatusField::Version, QStringLiteral("3.2.1"));
        batch.push_back(std::move(report));
    }
    return batch;
}
