// A hostile peer on the LAN, as a process of its own, so that it can hold
// more sockets than the test's own open-file limit allows and be spread over
// processes. Every source address is on loopback (127.0.0.N).
//
//   peerflood hold PORT COUNT FIRST ADDRESSES SECONDS
//       opens COUNT connections without sending a byte, spread evenly over
//       the ADDRESSES addresses from 127.0.0.FIRST, as fast as the system
//       takes them; holds them SECONDS, then exits.
//   peerflood oneline PORT COUNT ADDRESS
//       COUNT connections from 127.0.0.ADDRESS one after the other, each
//       sending one status line with a pcid of its own and closing a moment
//       later, once the monitor has shown it (a connection that is gone
//       before leaves nothing behind).
// Prints "opened N" (hold, once every connection was tried) or "sent N".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

sockaddr_in loopback(int last, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl((127u << 24) | std::uint32_t(last));
    return address;
}

// A socket from 127.0.0.FROM to the monitor; -1 when the system has none left.
int connectFrom(int from, int port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // The port is picked at connect, per destination: a source address holds
    // far more connections this way.
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    const sockaddr_in source = loopback(from, 0);
    const sockaddr_in target = loopback(1, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
         errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int hold(int port, int count, int first, int addresses, int seconds)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> held;
    held.reserve(std::size_t(count));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; i < count && std::chrono::steady_clock::now() < end; ++i) {
        const int fd = connectFrom(first + i % addresses, port, false);
        if (fd >= 0)
            held.push_back(fd);
    }
    std::printf("opened %zu\n", held.size());
    std::fflush(stdout);
    std::this_thread::sleep_until(end);
    for (const int fd : held)
        ::close(fd);
    return 0;
}

int oneLine(int port, int count, int from)
{
    using Clock = std::chrono::steady_clock;
    static constexpr auto Shown = std::chrono::milliseconds(2500);
    std::deque<std::pair<int, Clock::time_point>> open;
    const auto closeShown = [&open](Clock::time_point now) {
        while (!open.empty() && now - open.front().second >= Shown) {
            ::close(open.front().first);
            open.pop_front();
        }
    };
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = connectFrom(from, port, true);
        if (fd < 0)
            continue;
        char pcid[17];
        std::snprintf(pcid, sizeof pcid, "%016x", 0xfa000000u + unsigned(i));
        const std::string line = "<矿工:fake" + std::to_string(i) + "><总算力:1>{%pcid:" + pcid + "!}\n";
        if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size()))
            ++sent;
        open.emplace_back(fd, Clock::now());
        closeShown(Clock::now());
    }
    if (!open.empty())
        std::this_thread::sleep_until(open.back().second + Shown);
    closeShown(Clock::now());
    std::printf("sent %d\n", sent);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto arg = [&](int i) {
        return i < argc ? std::atoi(argv[i]) : 0;
    };
    if (mode == "hold" && argc == 7 && arg(5) > 0)
        return hold(arg(2), arg(3), arg(4), arg(5), arg(6));
    if (mode == "oneline" && argc == 5)
        return oneLine(arg(2), arg(3), arg(4));
    std::fprintf(stderr, "usage: peerflood hold PORT COUNT FIRST ADDRESSES SECONDS\n"
                         "       peerflood oneline PORT COUNT ADDRESS\n");
    return 2;
}
