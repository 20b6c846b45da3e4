#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct AgentOptions;

// The monitor's endpoints, resolved once and shared by every rig. A numeric
// address needs no lookup; a name is looked up again after a minute.
class EndpointCache {
public:
    using Endpoints = std::vector<asio::ip::tcp::endpoint>;
    using Handler = std::function<void(const std::error_code&, const Endpoints&)>;

    EndpointCache(asio::io_context& io, std::string host, std::uint16_t port);
    // Calls handler with the endpoints, at once when they are known.
    void get(Handler handler);
    void cancel();

private:
    asio::ip::tcp::resolver m_resolver;
    std::string m_host;
    std::uint16_t m_port;
    bool m_numeric = false;
    Endpoints m_endpoints;
    std::chrono::steady_clock::time_point m_resolvedAt;
    std::vector<Handler> m_waiting;
};

// Shares --flood writes out per pass of the event loop. Chained writes that
// complete at once never return to epoll; without a budget a few thousand
// flooding sockets keep timers and signals waiting for seconds.
class FloodPacer {
public:
    static constexpr int WritesPerPass = 1024;

    explicit FloodPacer(asio::io_context& io);
    // True when the caller may write now; otherwise `resume` runs after the
    // loop has polled its sockets, timers and signals again.
    bool admit(std::function<void()> resume);
    void cancel();

private:
    asio::steady_timer m_timer;
    int m_budget = WritesPerPass;
    bool m_armed = false;
    std::vector<std::function<void()>> m_waiting;
};

// stdout carries exactly one line per command received; everything else goes
// to stderr.
namespace output {
void command(std::string_view miner, std::string_view line);
void note(std::string_view miner, std::string_view text);
// Control characters from the network shown as "?" on the terminal.
std::string printable(std::string_view text);
} // namespace output

// What every rig of the process shares.
struct FarmContext {
    FarmContext(asio::io_context& io, const AgentOptions& options, EndpointCache& endpoints);

    asio::io_context& io;
    const AgentOptions& options;
    EndpointCache& endpoints;
    FloodPacer flood{io};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool silent = false; // --silent-after has passed
    int connected = 0;
    std::uint64_t linesSent = 0;
    std::uint64_t commandsReceived = 0;

    // Seconds since start: the simulation's clock.
    double now() const;
    // Uniform in [low, high) seconds, for spreading timers apart.
    std::chrono::steady_clock::duration jitter(double low, double high);

private:
    std::uint64_t m_rng;
};
