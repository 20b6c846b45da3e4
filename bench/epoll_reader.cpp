// The floor for the link benchmark: a bare epoll server that accepts every
// connection and only splits the incoming bytes into lines. It does nothing
// with a line but count it, so its rate is what this machine can ingest.
//
//   epoll_reader PORT [SECONDS]   prints "lines <total> rate <lines/s>" once a second
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr size_t MaxLine = 64 * 1024;

// Kept per descriptor. Only a length is carried between reads, not the bytes themselves.
struct Conn {
    size_t pending = 0; // bytes of an unfinished line carried over
};

// Lifts the soft limit to the hard one, since each connection holds a descriptor. If either call
// fails, the old limit stays in force.
void raiseFileLimit()
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: epoll_reader PORT [SECONDS]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    // Zero, or no argument, means run until killed.
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
    raiseFileLimit();

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 4096) != 0) {
        std::perror("bind/listen");
        return 1;
    }
    const int ep = epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLIN;
    // The listener sits in the same epoll set as the connections and is told apart by its
    // descriptor.
    ev.data.fd = listener;
    epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);

    // Indexed directly by descriptor, so finding a connection needs no search. It starts with
    // 131072 entries and grows when accept returns a higher number.
    std::vector<Conn> conns(1 << 17);
    std::vector<epoll_event> events(1024);
    std::vector<char> buf(64 * 1024);
    unsigned long long lines = 0, lastLines = 0;
    auto last = std::chrono::steady_clock::now();
    const auto begin = last;

    for (;;) {
        // The 200 ms timeout keeps the once-a-second report going when no data arrives.
        const int n = epoll_wait(ep, events.data(), int(events.size()), 200);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listener) {
                // One wakeup can stand for many waiting connections, so accept until it fails.
                // This relies on the listener being non-blocking; otherwise the last accept would
                // stall the whole loop.
                for (;;) {
                    const int c = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
                    if (c < 0)
                        break;
                    if (size_t(c) >= conns.size())
                        conns.resize(size_t(c) * 2);
                    // The kernel reuses descriptor numbers after close, so a count left by an
                    // earlier connection must be cleared.
                    conns[size_t(c)] = Conn{};
                    epoll_event cev{};
                    cev.events = EPOLLIN;
                    cev.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                }
                continue;
            }
            // One read per event is enough: epoll is level-triggered here, so leftover bytes are
            // reported again on the next wait, and a busy connection cannot hold up the others.
            const ssize_t got = read(fd, buf.data(), buf.size());
            // Zero is the peer's end of stream. Closing the descriptor also takes it out of the
            // epoll set.
            if (got <= 0) {
                close(fd);
                continue;
            }
            Conn& conn = conns[size_t(fd)];
            const char* p = buf.data();
            const char* end = p + got;
            // A read may hold several lines or part of one. "ab\ncd" counts one line and leaves 2
            // pending; a following "e\n" counts the second and resets pending to 0.
            while (p < end) {
                const void* nl = std::memchr(p, '\n', size_t(end - p));
                if (!nl) {
                    conn.pending += size_t(end - p);
                    if (conn.pending > MaxLine)
                        conn.pending = 0;
                    break;
                }
                ++lines;
                conn.pending = 0;
                p = static_cast<const char*>(nl) + 1;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::seconds(1)) {
            // Divides by the time really elapsed, as a wait can overrun the second: 600000 lines
            // in 1.2 s print as 500000.
            const double dt = std::chrono::duration<double>(now - last).count();
            std::printf("lines %llu rate %.0f\n", lines, double(lines - lastLines) / dt);
            std::fflush(stdout);
            lastLines = lines;
            last = now;
            // Tested only after a report, so a timed run ends with its last figures printed.
            if (seconds > 0 && now - begin >= std::chrono::seconds(seconds))
                return 0;
        }
    }
}
