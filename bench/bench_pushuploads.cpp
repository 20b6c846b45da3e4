// One round of per-rig status uploads at 10,000 rigs to a push service on
// loopback: how long the round takes and how long the GUI thread (where the
// registry lives, the round is taken and each request is built) is held up
// at most meanwhile. A 0 ms timer on the GUI thread notes the gap between
// event-loop turns; the service answers on threads of its own, so that its
// work is not counted as the monitor's. Prints the median of several runs.
//
//   bench_pushuploads [rigs] [runs]

#include "benchfarm.h"

#include "base/runlog.h"
#include "base/settings.h"
#include "push/machineid.h"
#include "push/statusuploads.h"
#include "riglink/linkevent.h"
#include "riglink/rigregistry.h"
#include "web/webclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The push service's upload route at its simplest: HTTP/1.1 with keep-alive,
// one thread per connection, the same short answer to every request.
class LoopbackService {
public:
    LoopbackService()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listen, 64) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("loopback service");
            std::exit(1);
        }
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackService()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_acceptor.join();
        {
            const std::lock_guard lock(m_mutex);
            for (const int fd : m_connections)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_threads)
            t.join();
        ::close(m_listen);
    }

    quint16 port() const { return m_port; }
    long requests() const { return m_requests.load(); }

private:
    void acceptLoop()
    {
        for (int fd; (fd = ::accept(m_listen, nullptr, nullptr)) >= 0;) {
            const std::lock_guard lock(m_mutex);
            m_connections.push_back(fd);
            m_threads.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd)
    {
        static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                     "Content-Length: 12\r\n\r\n{\"msg\":\"ok\"}";
        std::string pending;
        char buffer[16384];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            pending.append(buffer, std::size_t(got));
            // GET requests: no body, each ends with an empty line.
            for (std::size_t end; (end = pending.find("\r\n\r\n")) != std::string::npos;) {
                pending.erase(0, end + 4);
                ++m_requests;
                if (::send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL) < 0)
                    return;
            }
        }
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
    std::atomic<long> m_requests{0};
};

// CPU time the calling thread has used, in ms.
double threadCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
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
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    LoopbackService service;
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("config.ini")),
                      dir.filePath(QStringLiteral("install.ini")));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
    settings.setValue(SettingKeys::PushLookupAddress, base + QStringLiteral("/lookup"));
    settings.setValue(SettingKeys::PushRigAddress, base + QStringLiteral("/rig"));
    settings.setFlag(SettingKeys::WeChatRegistered, true);

    BenchClock clock;
    RigRegistry registry(clock);
    registry.applyBatch(benchFarm(rigs, QStringLiteral("矿机 %1")));
    RunLog log(clock);
    WebClient web(clock);
    StatusUploads uploads(registry, settings, web, clock, log, MachineId::of());
    uploads.setServiceRunning(true);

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
    constexpr int IdleMs = 2000;
    {
        QEventLoop idle;
        QTimer::singleShot(100, &idle, &QEventLoop::quit);
        idle.exec();
        lastTurn = clockNs.nsecsElapsed();
        longestGap = 0;
        QTimer::singleShot(IdleMs, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleStallMs = double(longestGap) / 1e6;

    // One round; true when every rig's request reached the service.
    const auto round = [&](double* roundMs, double* cpuMs, double* startMs) {
        QEventLoop loop;
        QObject::connect(&uploads, &StatusUploads::roundFinished, &loop, &QEventLoop::quit);
        const long before = service.requests();
        clock.m_now = clock.m_now.addSecs(24 * 3600); // every period has passed
        lastTurn = clockNs.nsecsElapsed();
        longestGap = 0;
        const double cpuBefore = threadCpuMs();
        QElapsedTimer elapsed;
        elapsed.start();
        uploads.checkDue(); // takes the round and sends its first requests
        *startMs = double(elapsed.nsecsElapsed()) / 1e6;
        if (uploads.roundRunning())
            loop.exec();
        *roundMs = double(elapsed.nsecsElapsed()) / 1e6;
        *cpuMs = threadCpuMs() - cpuBefore;
        return service.requests() - before == rigs;
    };

    // The stall with the turn timer running; the round's time and the GUI
    // thread's CPU without it, since the timer keeps that thread busy itself.
    std::vector<double> roundMs, stallMs, startMs, cpuMs;
    bool complete = true;
    for (int run = 0; run < runs; ++run) {
        double ms, cpu, start;
        complete = round(&ms, &cpu, &start) && complete;
        stallMs.push_back(double(longestGap) / 1e6);
        startMs.push_back(start);
    }
    turns.stop();
    for (int run = 0; run < runs; ++run) {
        double ms, cpu, start;
        complete = round(&ms, &cpu, &start) && complete;
        roundMs.push_back(ms);
        cpuMs.push_back(cpu);
    }

    std::printf("per-rig upload round at %d rigs, %d runs of each measure%s\n", rigs, runs,
                complete ? "" : " (NOT every request reached the service)");
    std::printf("  round, first request to last answer:      median %.0f ms (%.0f requests/s)\n",
                median(roundMs), double(rigs) / median(roundMs) * 1000);
    std::printf("  GUI-thread CPU per request:               median %.1f us\n", median(cpuMs) * 1e3 / rigs);
    std::printf("  longest GUI-thread stall during a round:  median %.2f ms, worst %.2f ms\n",
                median(stallMs), *std::max_element(stallMs.begin(), stallMs.end()));
    std::printf("  of which taking the round (snapshot):     median %.2f ms\n", median(startMs));
    std::printf("  the longest gap while idle (%d ms):      %.2f ms\n", IdleMs, idleStallMs);
    return complete ? 0 : 1;
}
