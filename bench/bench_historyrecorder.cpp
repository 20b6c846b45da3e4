// What the history recorder costs the GUI thread: the same report batches
// (each round every rig reports once, 10 s apart, with new hashrate, shares
// and GPU texts) applied to two registries of the same farm, one without the
// recorder and one with it, in alternating order. Prints the median cost per
// report the recorder adds, what that is of one core at 1,000 reports a
// second (10,000 rigs every 10 s), and the longest minute and 5-minute close.
//
//   bench_historyrecorder [rigs] [rounds]

#include "benchfarm.h"

#include "history/historyrecorder.h"
#include "riglink/rigregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

LinkEvent report(int rig, int round, QRandomGenerator& random)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Status;
    e.connection = ConnectionId(rig + 1);
    QString gpus;
    for (int gpu = 0; gpu < 6; ++gpu)
        gpus += QStringLiteral("GPU%1[%2℃（55）,%3Mh/s]")
                    .arg(gpu)
                    .arg(55 + int(random.bounded(20)))
                    .arg(30 + random.bounded(1.0), 0, 'f', 3);
    e.status.set(StatusField::Miner, QStringLiteral("rig%1").arg(rig + 1, 5, 10, QLatin1Char('0')));
    e.status.set(StatusField::Speed, QString::number(180 + random.bounded(6.0), 'f', 3));
    e.status.set(StatusField::Shares, QString::number(1200 + round));
    e.status.set(StatusField::Rejected, QStringLiteral("3"));
    e.status.set(StatusField::Delay, QString::number(40 + random.bounded(10)));
    e.status.set(StatusField::Gpu, gpus);
    e.status.set(StatusField::Coin, QStringLiteral("ETH"));
    e.status.set(StatusField::Code, QString());
    e.status.set(StatusField::Pcid, QStringLiteral("%1").arg(rig, 16, 16, QLatin1Char('0')));
    return e;
}

struct Farm {
    Farm(bool record, int rigs)
    {
        clock.m_now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() / 300000 * 300000);
        if (record) {
            // The store takes a batch over to its writer thread: kept here, freed outside the timing.
            recorder = std::make_unique<HistoryRecorder>(registry, clock, [this](HistoryBatch batch) {
                rows += batch.samples.size() + batch.farm.size() + batch.events.size();
                kept.push_back(std::move(batch));
            });
            recorder->setServiceRunning(true);
        }
        registry.applyBatch(benchFarm(rigs));
        QCoreApplication::processEvents();
    }

    BenchClock clock;
    RigRegistry registry{clock};
    std::unique_ptr<HistoryRecorder> recorder;
    qsizetype rows = 0;
    std::vector<HistoryBatch> kept;
    std::vector<double> nsPerReport;
    double longestTickMs = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rigs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 61; // 10 minutes of reports

    Farm without(false, rigs);
    Farm with(true, rigs);
    Farm* farms[] = {&without, &with};

    constexpr int BatchSize = 250;
    QRandomGenerator random(2);
    for (int round = 0; round < rounds; ++round) {
        std::vector<LinkBatch> batches;
        for (int first = 0; first < rigs; first += BatchSize) {
            LinkBatch batch;
            for (int rig = first; rig < std::min(rigs, first + BatchSize); ++rig)
                batch.push_back(report(rig, round, random));
            batches.push_back(std::move(batch));
        }
        for (int i = 0; i < 2; ++i) {
            Farm& farm = *farms[(i + round) % 2];
            farm.clock.m_now = farm.clock.m_now.addSecs(10);
            if (farm.recorder) {
                // The recorder's timer at a boundary: the minute's rows, every 5 minutes the samples.
                QElapsedTimer tick;
                tick.start();
                farm.recorder->tick();
                const double ms = tick.nsecsElapsed() / 1e6;
                if (getenv("BENCH_TICKS"))
                    std::printf("round %d tick %.2f ms\n", round, ms);
                farm.longestTickMs = std::max(farm.longestTickMs, ms);
                farm.kept.clear();
            }
            QElapsedTimer timer;
            timer.start();
            for (const LinkBatch& batch : batches)
                farm.registry.applyBatch(batch);
            farm.nsPerReport.push_back(double(timer.nsecsElapsed()) / rigs);
        }
    }

    const double added = median(with.nsPerReport) - median(without.nsPerReport);
    std::printf("rigs %d, rounds %d (10 s apart)\n", rigs, rounds);
    std::printf("registry alone:        %8.0f ns per report\n", median(without.nsPerReport));
    std::printf("registry + recorder:   %8.0f ns per report\n", median(with.nsPerReport));
    std::printf("recorder adds:         %8.0f ns per report = %.2f %% of one core at 1,000 reports/s\n",
                added, added * 1000 / 1e9 * 100);
    std::printf("longest boundary tick: %8.2f ms (farm rows; samples every 5 minutes)\n", with.longestTickMs);
    std::printf("rows handed over:      %lld\n", static_cast<long long>(with.rows));
    return 0;
}
