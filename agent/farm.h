#pragma once

#include "agent/farmcontext.h"

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>

#include <memory>
#include <vector>

struct AgentOptions;
class RigClient;

// All simulated rigs of one process and what they share: the endpoints, the
// signals that end the run, the --silent-after/--drop-after timers and the
// --stats line.
class Farm {
public:
    Farm(asio::io_context& io, const AgentOptions& options);
    ~Farm();
    Farm(const Farm&) = delete;
    Farm& operator=(const Farm&) = delete;

    void start();

private:
    void stop(std::string_view why);
    void scheduleStats();

    asio::io_context& m_io;
    const AgentOptions& m_options;
    EndpointCache m_endpoints;
    FarmContext m_context;
    std::vector<std::unique_ptr<RigClient>> m_rigs;
    asio::signal_set m_signals;
    asio::steady_timer m_statsTimer;
    asio::steady_timer m_silentTimer;
    asio::steady_timer m_dropTimer;
    std::uint64_t m_lastLines = 0;
    std::uint64_t m_lastCommands = 0;
};
