// A scrape of /metrics at 10,000 rigs: how long the GUI thread (where the
// registry lives and reports are applied) is held up at most, and how long
// the scraper waits for its answer. A 0 ms timer on the GUI thread notes the
// gap between event-loop turns while a client thread scrapes over loopback.
// Prints the median of several runs.
//
//   bench_metrics [rigs] [runs]

#include "benchfarm.h"

#include "base/iothread.h"
#include "metrics/exposition.h"
#include "metrics/metricsserver.h"
#include "riglink/linkevent.h"
#include "riglink/linkserver.h"
#include "riglink/rigregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// One GET /metrics on a plain blocking socket; the bytes of the answer.
std::size_t scrape(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return 0;
    }
    const char request[] = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request, sizeof request - 1, 0) < 0) {
        ::close(fd);
        return 0;
    }
    std::size_t total = 0;
    std::vector<char> buffer(1 << 16);
    for (ssize_t got; (got = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
        total += std::size_t(got);
    ::close(fd);
    return total;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rigs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;

    BenchClock clock;
    RigRegistry registry(clock);
    IoThread io;
    LinkServer link(io);
    registry.applyBatch(benchFarm(rigs));
    MetricsServer server(registry, link);
    if (!server.listen({QHostAddress(QHostAddress::LocalHost), 0})) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }

    // The longest turn of the GUI thread: the gap between two runs of a 0 ms timer.
    QElapsedTimer clockNs;
    clockNs.start();
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clockNs.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });
    turns.start();

    // The same measure while nothing happens: what the machine itself adds.
    {
        QEventLoop idle;
        QTimer::singleShot(100, &idle, &QEventLoop::quit);
        idle.exec();
        lastTurn = clockNs.nsecsElapsed();
        longestGap = 0;
        QTimer::singleShot(300, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleStallMs = double(longestGap) / 1e6;

    std::vector<double> scrapeMs, stallMs, snapshotMs, formatMs;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        QEventLoop loop;
        QElapsedTimer elapsed;
        lastTurn = clockNs.nsecsElapsed();
        longestGap = 0;
        elapsed.start();
        std::thread client([&] {
            bytes = scrape(server.port());
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        scrapeMs.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        stallMs.push_back(double(longestGap) / 1e6);
        client.join();

        // The two halves on their own: the GUI thread's copy, the worker's formatting.
        QElapsedTimer part;
        part.start();
        const FarmSnapshot snapshot = takeSnapshot(registry, link);
        snapshotMs.push_back(double(part.nsecsElapsed()) / 1e6);
        part.restart();
        const QByteArray text = formatExposition(snapshot);
        formatMs.push_back(double(part.nsecsElapsed()) / 1e6);
    }

    std::printf("metrics scrape at %d rigs, %d runs, %zu bytes per answer\n", rigs, runs, bytes);
    std::printf("  longest GUI-thread stall during a scrape: median %.2f ms, worst %.2f ms\n",
                median(stallMs), *std::max_element(stallMs.begin(), stallMs.end()));
    std::printf("  the same gap while idle (300 ms):          %.2f ms\n", idleStallMs);
    std::printf("  scrape, request to last byte:             median %.2f ms\n", median(scrapeMs));
    std::printf("  registry snapshot (GUI thread):           median %.2f ms\n", median(snapshotMs));
    std::printf("  formatting (worker thread):               median %.2f ms\n", median(formatMs));
    return bytes > 0 ? 0 : 1;
}
