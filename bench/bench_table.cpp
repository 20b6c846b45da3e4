// The rig table under a farm of 10,000 rigs: GUI-thread time of one full
// report batch with its repaint, a header-click sort and the tick commands.
// Prints the median of several runs of each.
//
//   bench_table [rigs] [runs]

#include "base/clock.h"
#include "console/rigtablemodel.h"
#include "console/rigtableview.h"
#include "riglink/linkevent.h"
#include "riglink/rigregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// m_now is taken once at construction, so time stands still for a registry built on this clock,
// and runs do not differ by the time of day.
class FixedClock final : public Clock {
public:
    QDateTime now() const override { return m_now; }
    QDateTime m_now = QDateTime::currentDateTime();
};

// Builds the report from rig and round alone, so the same pair gives the same report in any farm.
// Speed, Shares, Newtime and the GPU text move with the round; Rejected and Delay depend on the
// rig only.
LinkEvent status(ConnectionId connection, int rig, int round)
{
    LinkEvent e;
    e.kind = LinkEvent::Kind::Status;
    e.connection = connection;
    // Rig 3 in round 2 gives 150 + (21 + 2) % 90 = 173, so "173.5". The next round always gives
    // another value, so no report repeats the speed before it.
    e.status.set(StatusField::Speed, QString::number(150 + (rig * 7 + round) % 90) + QStringLiteral(".5"));
    e.status.set(StatusField::Shares, QString::number(1000 + round * 3 + rig % 50));
    e.status.set(StatusField::Rejected, QString::number(rig % 7));
    e.status.set(StatusField::Newtime, QStringLiteral("%1:%2").arg(12 + round).arg(rig % 60));
    e.status.set(StatusField::Delay, QString::number(20 + rig % 40) + QStringLiteral("ms"));
    e.status.set(StatusField::Gpu,
                 QStringLiteral("GPU0[6%1℃,30.%2Mh/s] GPU1[60℃,29.90Mh/s] GPU2[61℃,30.10Mh/s]")
                     .arg(rig % 10)
                     .arg(round % 10));
    e.status.set(StatusField::Code, QString());
    return e;
}

// A registry of `rigs` online rigs, model and shown view over it.
struct Farm {
    // With withTable false, model, view and setup stay null, and a caller may use only the
    // registry.
    explicit Farm(int rigs, bool withTable = true) : registry(clock)
    {
        // One batch brings the whole farm up; each rig's Connected event stands before its first
        // report.
        LinkBatch batch;
        for (int i = 0; i < rigs; ++i) {
            LinkEvent up;
            up.kind = LinkEvent::Kind::Connected;
            up.connection = ConnectionId(i + 1);
            up.peerIp = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
            batch.push_back(up);
            LinkEvent first = status(up.connection, i, 0);
            // Padding to five digits (rig 42 is "rig00042") makes text order equal number order up
            // to rig 99999.
            first.status.set(StatusField::Miner, QStringLiteral("rig%1").arg(i, 5, 10, QLatin1Char('0')));
            first.status.set(StatusField::Coin, i % 5 ? QStringLiteral("ETH") : QStringLiteral("ZEC"));
            first.status.set(StatusField::Pcid, QStringLiteral("pc%1").arg(i));
            first.status.set(StatusField::Version, QStringLiteral("3.2.1"));
            batch.push_back(first);
        }
        registry.applyBatch(batch);
        if (!withTable)
            return;
        model = std::make_unique<RigTableModel>(registry);
        view = std::make_unique<QTableView>();
        view->resize(1216, 495);
        setup = new RigTableView(view.get(), model.get());
        view->show();
        // Showing the view and painting it once here keeps the cost of the first layout out of the
        // timed sections.
        QCoreApplication::processEvents();
        view->viewport()->repaint();
    }

    // Takes the rigs at even positions of keys() offline. The events are only collected in the
    // loop, so the registry does not change while it is being indexed.
    void disconnectEveryOther()
    {
        LinkBatch batch;
        for (int i = 0; i < int(registry.keys().size()); i += 2) {
            LinkEvent down;
            down.kind = LinkEvent::Kind::Disconnected;
            down.connection = registry.find(registry.keys()[i])->handle;
            batch.push_back(down);
        }
        registry.applyBatch(batch);
        // Hands the pending row changes to the view now, so that they are not charged to a later
        // measurement.
        if (model)
            model->flushUpdates();
    }

    // The order of these members matters: the registry is constructed from the clock, and
    // destruction runs backwards, so the view goes before the model and the model before the
    // registry.
    FixedClock clock;
    RigRegistry registry;
    std::unique_ptr<RigTableModel> model;
    std::unique_ptr<QTableView> view;
    RigTableView* setup = nullptr;
};

// Sorts its own copy, so the caller's runs keep their order. An even count gives the upper middle
// value: index 2 of 4. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millis(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Needs at least one run. A median equal to the budget already prints OVER.
void report(const char* what, const std::vector<double>& runs, double budget)
{
    const double m = median(runs);
    std::printf("%-46s median %8.2f ms  (min %7.2f, max %7.2f)  budget %3.0f ms  %s\n", what, m,
                *std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()),
                budget, m < budget ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which loads the platform plugin as it is constructed. A
    // platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which std::max turns into 1.
    const int rigs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    std::printf("rig table, %d rigs, %d runs each\n", rigs, runs);

    Farm farm(rigs);
    // Handles are looked up once, so building a batch needs no registry lookups.
    std::vector<ConnectionId> connections;
    for (RigKey key : farm.registry.keys())
        connections.push_back(farm.registry.find(key)->handle);

    // One batch with a report from every rig, as the link hands it over.
    std::vector<double> registryOnly, tableUpdate, paint, whole;
    // Starts at 1 because the farm was filled with round 0; the first timed batch thus already
    // changes values.
    for (int round = 1; round <= runs; ++round) {
        LinkBatch batch;
        batch.reserve(connections.size());
        for (int i = 0; i < int(connections.size()); ++i)
            batch.push_back(status(connections[i], i, round));
        // The three stages run in this order because each works on what the one before left:
        // changed records, then the model's notice to the view, then the painting.
        const double a = millis([&] { farm.registry.applyBatch(batch); });
        const double b = millis([&] { farm.model->flushUpdates(); });
        const double c = millis([&] { farm.view->viewport()->repaint(); });
        registryOnly.push_back(a);
        tableUpdate.push_back(b);
        paint.push_back(c);
        // Summed per round, so the median of the whole need not equal the sum of the three
        // medians.
        whole.push_back(a + b + c);
    }
    // The registry alone, no table listening: the difference is the table's
    // marking of changed rows.
    std::vector<double> bareApply;
    {
        Farm bare(rigs, false);
        std::vector<ConnectionId> bareConnections;
        for (RigKey key : bare.registry.keys())
            bareConnections.push_back(bare.registry.find(key)->handle);
        for (int round = 1; round <= runs; ++round) {
            LinkBatch batch;
            for (int i = 0; i < int(bareConnections.size()); ++i)
                batch.push_back(status(bareConnections[i], i, round));
            bareApply.push_back(millis([&] { bare.registry.applyBatch(batch); }));
        }
    }
    report("report batch: registry.applyBatch, no table", bareApply, 16);
    report("report batch: registry.applyBatch + row marking", registryOnly, 16);
    report("report batch: table dataChanged", tableUpdate, 16);
    report("report batch: repaint", paint, 16);
    report("report batch: all on the GUI thread", whole, 16);

    // Header clicks on 总算力 (numbers) and 矿工 (text), alternating order.
    std::vector<double> sortNumbers, sortText;
    // The two columns take turns, so each click sorts rows that the other column has just ordered.
    for (int i = 0; i < runs; ++i) {
        const Qt::SortOrder order = i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
        sortNumbers.push_back(millis([&] {
            farm.view->sortByColumn(RigTableModel::Speed, order);
            farm.view->viewport()->repaint();
        }));
        sortText.push_back(millis([&] {
            farm.view->sortByColumn(RigTableModel::Miner, order);
            farm.view->viewport()->repaint();
        }));
    }
    report("sort by 总算力 + repaint", sortNumbers, 50);
    report("sort by 矿工 + repaint", sortText, 50);

    std::vector<double> tickAll, invert;
    // The inversion between two tickAll calls keeps the second from finding its rows already
    // ticked.
    for (int i = 0; i < runs; ++i) {
        tickAll.push_back(millis([&] {
            farm.model->tickAll();
            farm.view->viewport()->repaint();
        }));
        invert.push_back(millis([&] {
            farm.model->invertTicks();
            farm.view->viewport()->repaint();
        }));
    }
    report("全部选择 (tickAll) + repaint", tickAll, 50);
    report("反向选择 (invertTicks) + repaint", invert, 50);

    // Worst case for deletion: every other rig offline, all ticked.
    std::vector<double> removeScattered;
    // Deletion uses up the rigs, so each run builds a new farm, and fewer runs are made: 9 gives
    // 4, never below 3.
    for (int i = 0; i < std::max(3, runs / 2); ++i) {
        Farm fresh(rigs);
        fresh.disconnectEveryOther();
        fresh.model->tickAll();
        fresh.view->viewport()->repaint();
        removeScattered.push_back(millis([&] {
            fresh.model->deleteTickedOffline();
            fresh.view->viewport()->repaint();
        }));
    }
    report("删除选中, half the rigs scattered + repaint", removeScattered, 50);

    // The registry's share of that: the same removals without a table.
    std::vector<double> registryRemove;
    for (int i = 0; i < std::max(3, runs / 2); ++i) {
        Farm bare(rigs, false);
        bare.disconnectEveryOther();
        // A copy taken before the removals, so the positions hold while the registry shrinks. Its
        // even positions are the rigs disconnectEveryOther() took offline.
        const std::vector<RigKey> keys = bare.registry.keys();
        registryRemove.push_back(millis([&] {
            for (std::size_t k = 0; k < keys.size(); k += 2)
                bare.registry.remove(keys[k]);
        }));
    }
    report("  of which RigRegistry::remove, one by one", registryRemove, 50);
    // The budgets affect only the printed text; the exit status is 0 even when one is exceeded.
    return 0;
}
