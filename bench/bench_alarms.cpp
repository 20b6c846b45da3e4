// What the alarm rules cost the GUI thread per report: the same report
// batches (every rig's GPU text changes each round, about 1 % of GPUs run hot
// or slow) applied to three registries of the same farm, one without rules,
// one with every rule off and one with every rule on, in alternating order.
// Prints the median time per report of each and the ratios.
//
//   bench_alarms [rigs] [rounds]

#include "benchfarm.h"

#include "alarms/alarmrules.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/linkevent.h"
#include "riglink/rigregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int GpusPerRig = 6;

// A rig's report: ETH in Mh/s for most rigs, XMR in H/s for every fifth.
LinkEvent report(int rig, QRandomGenerator& random)
{
    const bool xmr = rig % 5 == 0;
    QString gpus;
    for (int gpu = 0; gpu < GpusPerRig; ++gpu) {
        const bool incident = random.bounded(100) == 0;
        const bool hot = incident && random.bounded(2) == 0;
        const int temp = hot ? 82 + int(random.bounded(7)) : 55 + int(random.bounded(20));
        const double permille = incident && !hot ? 500 : 985 + int(random.bounded(31));
        if (xmr)
            gpus +=
                QStringLiteral("GPU%1[%2℃（60）：%3H/s]").arg(gpu).arg(temp).arg(int(700 * permille / 1000));
        else
            gpus += QStringLiteral("GPU%1[%2℃（60）,%3Mh/s]")
                        .arg(gpu)
                        .arg(temp)
                        .arg(30.5 * permille / 1000, 0, 'f', 3);
    }
    LinkEvent e;
    e.kind = LinkEvent::Kind::Status;
    e.connection = ConnectionId(rig + 1);
    e.status.set(StatusField::Miner, QStringLiteral("rig%1").arg(rig + 1, 5, 10, QLatin1Char('0')));
    e.status.set(StatusField::Speed, QStringLiteral("183.072"));
    e.status.set(StatusField::Gpu, gpus);
    e.status.set(StatusField::Coin, xmr ? QStringLiteral("XMR") : QStringLiteral("ETH"));
    e.status.set(StatusField::Card, QStringLiteral("N"));
    e.status.set(StatusField::Code, QString());
    e.status.set(StatusField::Pcid, QStringLiteral("%1").arg(rig, 16, 16, QLatin1Char('0')));
    return e;
}

LinkBatch connectAll(int rigs)
{
    LinkBatch batch;
    QRandomGenerator random(1);
    for (int rig = 0; rig < rigs; ++rig) {
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = ConnectionId(rig + 1);
        up.peerIp = QStringLiteral("10.%1.%2.%3").arg(rig / 65536).arg(rig / 256 % 256).arg(rig % 256);
        batch.push_back(std::move(up));
        batch.push_back(report(rig, random));
    }
    return batch;
}

// One farm: its registry, and the rules over it unless `alarms` is empty.
struct Farm {
    Farm(const QString& alarms, int rigs) : name(alarms.isEmpty() ? QStringLiteral("none") : alarms)
    {
        const bool on = alarms == u"on";
        settings.setFlag(SettingKeys::AlarmOnline, on);
        settings.setFlag(SettingKeys::AlarmOffline, on);
        settings.setValue(SettingKeys::AlarmTemperature, on ? QStringLiteral("80") : QStringLiteral("0"));
        settings.setValue(SettingKeys::AlarmHashrateH, on ? QStringLiteral("99") : QString());
        settings.setValue(SettingKeys::AlarmHashrateMh, on ? QStringLiteral("9") : QString());
        if (!alarms.isEmpty()) {
            rules = std::make_unique<AlarmRules>(registry, settings, clock, log, nullptr, nullptr,
                                                 AlarmRules::WindowMinimised());
            rules->setServiceRunning(true);
        }
        registry.applyBatch(connectAll(rigs));
        QCoreApplication::processEvents();
    }

    QString name;
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("install.ini"))};
    BenchClock clock;
    RigRegistry registry{clock};
    RunLog log{clock};
    std::unique_ptr<AlarmRules> rules;
    std::vector<double> nsPerReport;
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
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;

    std::vector<std::unique_ptr<Farm>> farms;
    for (const QString& alarms : {QString(), QStringLiteral("off"), QStringLiteral("on")})
        farms.push_back(std::make_unique<Farm>(alarms, rigs));

    // The link hands the GUI thread batches of a few hundred reports.
    constexpr int BatchSize = 250;
    QRandomGenerator random(2);
    for (int round = 0; round < rounds; ++round) {
        std::vector<LinkBatch> batches;
        for (int first = 0; first < rigs; first += BatchSize) {
            LinkBatch batch;
            for (int rig = first; rig < std::min(rigs, first + BatchSize); ++rig)
                batch.push_back(report(rig, random));
            batches.push_back(std::move(batch));
        }
        // A different farm goes first each round, so none gains from a warm cache.
        for (std::size_t i = 0; i < farms.size(); ++i) {
            Farm& farm = *farms[(i + std::size_t(round)) % farms.size()];
            QElapsedTimer timer;
            timer.start();
            for (const LinkBatch& batch : batches) {
                farm.registry.applyBatch(batch);
                QCoreApplication::processEvents();
            }
            farm.nsPerReport.push_back(double(timer.nsecsElapsed()) / rigs);
        }
    }

    std::printf("alarm rules at %d rigs (%d GPUs each), %d rounds of one report per rig\n", rigs, GpusPerRig,
                rounds);
    const double none = median(farms[0]->nsPerReport);
    for (const auto& farm : farms) {
        const double ns = median(farm->nsPerReport);
        std::printf("  %-4s median %.2f µs per report (%.3f x no rules), %lld run-log lines\n",
                    qPrintable(farm->name), ns / 1000, ns / none, qlonglong(farm->log.entries().size()));
    }
    std::printf("  on / off: %.3f\n", median(farms[2]->nsPerReport) / median(farms[1]->nsPerReport));
    return 0;
}
