/*
 * Runs the set of simulated rigs on one event loop and provides what they share. Farm::start
 * creates the rigs and arms the signal, silence, drop and statistics waits; from then on control
 * moves through callbacks until stop closes the rigs and ends the loop. EndpointCache merges
 * simultaneous lookups into one, and FloodPacer makes writers take turns with the rest of the
 * loop. Connection and line counters live in FarmContext and are plain integers, which relies on
 * the loop running in one thread.
 */
#include "agent/farm.h"

#include "agent/options.h"
#include "agent/rigclient.h"

#include <asio/ip/address.hpp>

#include <csignal>
#include <cstdio>

namespace {

std::chrono::steady_clock::duration seconds(double value)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(value));
}

} // namespace

// --- EndpointCache ----------------------------------------------------------

EndpointCache::EndpointCache(asio::io_context& io, std::string host, std::uint16_t port)
    : m_resolver(io), m_host(std::move(host)), m_port(port)
{
    // The error_code form is used because a host name is a normal case here, not an exception:
    // failure to parse just means a lookup is needed later.
    std::error_code ec;
    const asio::ip::address address = asio::ip::make_address(m_host, ec);
    if (!ec) {
        m_numeric = true;
        m_endpoints.emplace_back(address, m_port);
    }
}

void EndpointCache::get(Handler handler)
{
    constexpr auto Fresh = std::chrono::minutes(1);
    // In this case the handler runs before get returns, so a caller must be ready for it at the
    // time of the call. Numeric addresses do not expire.
    if (m_numeric || (!m_endpoints.empty() && std::chrono::steady_clock::now() - m_resolvedAt < Fresh))
        return handler({}, m_endpoints);
    m_waiting.push_back(std::move(handler));
    // Only the first waiter starts a lookup; the others are answered by the same result.
    if (m_waiting.size() > 1)
        return; // a lookup is under way
    m_resolver.async_resolve(
        m_host, std::to_string(m_port), asio::ip::tcp::resolver::numeric_service,
        [this](const std::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
            if (!ec) {
                // The old list is replaced only on success. After a failure m_resolvedAt stays as
                // it was, so the next get tries again.
                m_endpoints.clear();
                for (const auto& entry : results)
                    m_endpoints.push_back(entry.endpoint());
                m_resolvedAt = std::chrono::steady_clock::now();
            } else if (ec != asio::error::operation_aborted) {
                output::note("rigagent", "cannot look up " + m_host + ": " + ec.message());
            }
            // The list is moved out first because a handler may call get again, which would add to
            // m_waiting during the loop.
            std::vector<Handler> waiting = std::move(m_waiting);
            m_waiting.clear();
            // A lookup that succeeds without results is reported as host_not_found, so a handler
            // that sees no error has at least one endpoint.
            const std::error_code result = ec ? ec : m_endpoints.empty() ? asio::error::host_not_found : ec;
            for (Handler& handler : waiting)
                handler(result, m_endpoints);
        });
}

void EndpointCache::cancel()
{
    m_resolver.cancel();
}

// --- FloodPacer -------------------------------------------------------------

FloodPacer::FloodPacer(asio::io_context& io) : m_timer(io) {}

// Takes one write from the budget, or queues the caller and arms a single timer for the whole
// queue. The budget is refilled only when that timer fires. The resume callback receives no grant
// of its own: it has to ask again.
bool FloodPacer::admit(std::function<void()> resume)
{
    if (m_budget > 0) {
        --m_budget;
        return true;
    }
    m_waiting.push_back(std::move(resume));
    if (m_armed)
        return false;
    m_armed = true;
    // An expired timer fires on the loop's next poll, after the sockets.
    m_timer.expires_at(std::chrono::steady_clock::time_point::min());
    m_timer.async_wait([this](const std::error_code& ec) {
        m_armed = false;
        if (ec)
            return;
        // Refilled before the callbacks run so that their new calls to admit can succeed. If 3000
        // wait and each asks once, 1024 get through and 1976 queue for the next pass.
        m_budget = WritesPerPass;
        std::vector<std::function<void()>> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (const auto& resume : waiting)
            resume();
    });
    return false;
}

void FloodPacer::cancel()
{
    // Drops the queued callbacks without running them, so nothing they refer to is used after a
    // stop.
    m_waiting.clear();
    m_timer.cancel();
}

// --- output -----------------------------------------------------------------

namespace output {

void command(std::string_view miner, std::string_view line)
{
    std::string text;
    text.reserve(miner.size() + line.size() + 2);
    text.append(miner).append(1, '\t').append(line).append(1, '\n');
    // The line is built first and written in one call, then flushed so that a program reading
    // through a pipe sees it at once.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void note(std::string_view miner, std::string_view text)
{
    std::string line;
    line.reserve(miner.size() + text.size() + 2);
    line.append(miner).append(1, '\t').append(text).append(1, '\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string printable(std::string_view text)
{
    std::string out(text);
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // control characters, which would spoil UTF-8 text.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

} // namespace output

// --- FarmContext ------------------------------------------------------------

FarmContext::FarmContext(asio::io_context& io, const AgentOptions& options, EndpointCache& endpoints)
    : io(io), options(options), endpoints(endpoints),
      m_rng(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()))
{}

double FarmContext::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

std::chrono::steady_clock::duration FarmContext::jitter(double low, double high)
{
    // A linear congruential step that wraps at 64 bits. Dropping the low 11 bits leaves 53, which
    // a double holds exactly, so unit stays below 1.
    m_rng = m_rng * 6364136223846793005ull + 1442695040888963407ull;
    const double unit = double(m_rng >> 11) / double(1ull << 53);
    return seconds(low + (high - low) * unit);
}

// --- Farm -------------------------------------------------------------------

Farm::Farm(asio::io_context& io, const AgentOptions& options)
    : m_io(io), m_options(options), m_endpoints(io, options.host, options.port),
      m_context(io, options, m_endpoints), m_signals(io, SIGINT, SIGTERM), m_statsTimer(io),
      m_silentTimer(io), m_dropTimer(io)
{}

// Defined here because the header only declares RigClient, and destroying the unique_ptrs needs
// the full type. The rigs are destroyed before the context they were given, as they are declared
// after it.
Farm::~Farm() = default;

void Farm::start()
{
    m_rigs.reserve(std::size_t(m_options.rigs));
    // Spread the first connections over up to two seconds so that 10,000 rigs
    // do not overflow the monitor's accept queue at once.
    const double spread = std::min(2.0, m_options.rigs * 0.0002);
    for (int index = 1; index <= m_options.rigs; ++index) {
        m_rigs.push_back(std::make_unique<RigClient>(m_context, rigSetup(m_options, index)));
        m_rigs.back()->start(m_context.jitter(0, spread));
    }

    m_signals.async_wait([this](const std::error_code& ec, int signal) {
        if (!ec)
            stop(signal == SIGINT ? "interrupted" : "terminated");
    });
    // Tests whether the option was given, not its value: 0 is allowed and fires as soon as the
    // loop runs.
    if (m_options.silentAfter) {
        m_silentTimer.expires_after(seconds(*m_options.silentAfter));
        m_silentTimer.async_wait([this](const std::error_code& ec) {
            if (ec)
                return;
            m_context.silent = true;
            output::note("rigagent", "silent from now on; connections stay open");
        });
    }
    if (m_options.dropAfter) {
        m_dropTimer.expires_after(seconds(*m_options.dropAfter));
        m_dropTimer.async_wait([this](const std::error_code& ec) {
            if (!ec)
                stop("--drop-after reached");
        });
    }
    if (m_options.stats)
        scheduleStats();
}

void Farm::stop(std::string_view why)
{
    // Written before the rigs shut down, while the count still shows the connections that were
    // open.
    output::note("rigagent",
                 std::string(why) + "; closing " + std::to_string(m_context.connected) + " connections");
    for (const auto& rig : m_rigs)
        rig->shutdown();
    m_endpoints.cancel();
    m_context.flood.cancel();
    m_signals.cancel();
    m_statsTimer.cancel();
    m_silentTimer.cancel();
    m_dropTimer.cancel();
    // Every socket is closed; what is left are aborted handlers.
    m_io.stop();
}

void Farm::scheduleStats()
{
    m_statsTimer.expires_after(std::chrono::seconds(1));
    m_statsTimer.async_wait([this](const std::error_code& ec) {
        if (ec)
            return;
        char line[160];
        // The totals keep growing, so the rate is the difference from the last tick: 12,000 lines
        // now and 9,000 then print as 3000. The last values must be updated after this, not
        // before.
        std::snprintf(line, sizeof line, "%d/%d rigs connected, %llu lines/s, %llu commands/s",
                      m_context.connected, m_options.rigs,
                      static_cast<unsigned long long>(m_context.linesSent - m_lastLines),
                      static_cast<unsigned long long>(m_context.commandsReceived - m_lastCommands));
        m_lastLines = m_context.linesSent;
        m_lastCommands = m_context.commandsReceived;
        output::note("rigagent", line);
        scheduleStats();
    });
}
