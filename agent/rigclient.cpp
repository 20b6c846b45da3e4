/*
 * Keeps one simulated rig connected to the monitor over TCP, reports its status and carries out
 * the command lines that come back. scheduleConnect, connect and connected bring the link up; read
 * then passes each line to handleLine, and outgoing lines go through queue to write, one write at
 * a time. disconnect tears the link down and advances m_generation, so handlers that captured the
 * old number return without acting. Miner state changes wait on a timer with its own counter,
 * m_stateStep, so a lost connection does not stop them.
 */
#include "agent/rigclient.h"

#include "agent/coins.h"
#include "agent/farmcontext.h"
#include "agent/options.h"
#include "agent/streamsha256.h"
#include "agent/updatefetch.h"

#include <asio/connect.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include <charconv>

namespace t = agenttexts;

namespace {

// How long the simulated miner and computer take; short so tests run fast.
constexpr double StepLow = 2.0, StepHigh = 3.0;
// Between connection attempts while the monitor cannot be reached.
constexpr double RetryLow = 1.0, RetryHigh = 3.0;

// The whole text must be digits: from_chars takes no leading space or sign here, and the check of
// ptr refuses anything left over. "4490" gives 4490, while "", "+5", "12x" and a number beyond 64
// bits give nullopt.
std::optional<std::uint64_t> parseNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Only prepares the socket and timers; no connection is attempted until start.
RigClient::RigClient(FarmContext& context, const RigSetup& setup)
    : m_ctx(context), m_sim(setup, context.now()), m_socket(context.io), m_connectTimer(context.io),
      m_statusTimer(context.io), m_stateTimer(context.io)
{}

RigClient::~RigClient()
{
    shutdown();
}

void RigClient::note(std::string_view text) const
{
    output::note(m_sim.minerName(), text);
}

void RigClient::start(std::chrono::steady_clock::duration delay)
{
    scheduleConnect(delay);
}

// A second call does nothing. m_shutdown is set before disconnect so that no later step arms a new
// attempt, and the empty reason keeps disconnect from printing a note.
void RigClient::shutdown()
{
    if (m_shutdown)
        return;
    m_shutdown = true;
    disconnect({}, false);
    m_connectTimer.cancel();
    m_stateTimer.cancel();
    // Cancelling cannot recall a handler whose timer has already expired and which is waiting to
    // run; the new step number makes that one return.
    ++m_stateStep;
    if (m_update) {
        m_update->cancel();
        m_update.reset();
    }
}

// --- connection ------------------------------------------------------------

void RigClient::scheduleConnect(std::chrono::steady_clock::duration delay)
{
    // expires_after aborts a wait still pending, but a handler already queued with success would
    // still run and connect a second time. The new generation stops it.
    const std::uint32_t generation = ++m_generation;
    m_connectTimer.expires_after(delay);
    m_connectTimer.async_wait([this, generation](const std::error_code& ec) {
        if (!ec && generation == m_generation && !m_shutdown)
            connect();
    });
}

void RigClient::connect()
{
    // Takes the generation of the attempt in progress, not a new one, so a disconnect during the
    // lookup or the connect makes both callbacks return.
    const std::uint32_t generation = m_generation;
    m_ctx.endpoints.get([this, generation](const std::error_code& ec,
                                           const EndpointCache::Endpoints& endpoints) {
        if (generation != m_generation || m_shutdown)
            return;
        if (ec)
            return scheduleConnect(m_ctx.jitter(RetryLow, RetryHigh));
        asio::async_connect(m_socket, endpoints,
                            [this, generation](const std::error_code& ec, const asio::ip::tcp::endpoint&) {
                                if (generation != m_generation || m_shutdown)
                                    return;
                                if (ec) {
                                    std::error_code ignored;
                                    // Every endpoint has failed by now; closing leaves the socket
                                    // ready for the next attempt to open it afresh.
                                    m_socket.close(ignored);
                                    return scheduleConnect(m_ctx.jitter(RetryLow, RetryHigh));
                                }
                                connected();
                            });
    });
}

void RigClient::connected()
{
    // Must come before the sends below, because sendStatus, sendFlood and queue return at once
    // while this is false.
    m_connected = true;
    ++m_ctx.connected;
    std::error_code ignored;
    // Sends short lines at once instead of letting TCP hold them back to join them with later
    // data. A failure here is harmless to the protocol, so it is ignored.
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    read();
    // In flood mode each finished write leads to the next, so the status timer is not armed.
    if (m_ctx.options.flood) {
        sendFlood();
        return;
    }
    sendStatus();
    // The first tick falls anywhere in the interval so that rigs that
    // connected together do not report together.
    scheduleStatusTick(std::chrono::steady_clock::now() + m_ctx.jitter(0, m_ctx.options.interval));
}

void RigClient::disconnect(std::string_view why, bool reconnect)
{
    if (!why.empty())
        note(why);
    // Comes before the socket is closed: the handlers that closing aborts then find an old
    // generation and do not call disconnect again.
    ++m_generation;
    // Also reached when no connection was up, as in a shutdown between attempts; the check keeps
    // the shared count from being lowered twice.
    if (m_connected) {
        m_connected = false;
        --m_ctx.connected;
    }
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_statusTimer.cancel();
    m_queue.clear();
    // The aborted write's handler returns before it clears this flag. Left set, it would keep
    // write from sending anything on the next connection.
    m_writing = false;
    // Part of a line from the old connection must not be joined to the first line of the next one.
    m_readBuffer = std::string();
    if (reconnect && !m_shutdown)
        scheduleConnect(m_ctx.jitter(RetryLow, RetryHigh));
}

void RigClient::read()
{
    const std::uint32_t generation = m_generation;
    // Room for the longest line with its "\r\n"; a longer one ends the connection.
    asio::async_read_until(
        m_socket, asio::dynamic_buffer(m_readBuffer, MaxLineBytes + 2), '\n',
        [this, generation](const std::error_code& ec, std::size_t n) {
            if (generation != m_generation)
                return;
            if (ec == asio::error::not_found)
                return disconnect("a line from the monitor is over 64 KiB; connecting again", true);
            if (ec)
                return disconnect(ec == asio::error::eof ? "the monitor closed the connection"
                                                         : "connection lost: " + ec.message(),
                                  true);
            // n counts up to and including the newline, and the buffer may hold more. With
            // "3\r\n1\r\n" n is 3, the line becomes "3", and "1\r\n" stays for the next read.
            std::string line(m_readBuffer, 0, n - 1);
            m_readBuffer.erase(0, n);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            handleLine(line);
            // The command may have closed the connection, as a computer restart does; reading goes
            // on only if this is still the same one.
            if (generation == m_generation)
                read();
        });
}

// --- commands --------------------------------------------------------------

void RigClient::handleLine(const std::string& line)
{
    if (line.empty())
        return;
    // Counted before parsing, so lines that parseCommand refuses are included.
    ++m_ctx.commandsReceived;
    output::command(m_sim.minerName(), line);
    const std::optional<Command> command = parseCommand(line);
    if (!command)
        return;
    switch (command->code) {
    case 0:
        fetchUpdate(command->payload);
        break;
    case 1: // restart the miner
    case 4: // start mining; a running miner simply starts again
        restartMiner();
        break;
    case 2:
        restartComputer();
        break;
    case 3:
        // Queued as a non-status line so that a later report cannot replace the answer.
        queue(m_sim.configLine(), false, 1);
        break;
    case 5:
        stopMiner();
        break;
    case 6:
        // A refused miner name does not undo the other settings, which applyConfig has already
        // stored, so the miner restarts either way.
        if (const std::string refused = m_sim.applyConfig(parseItems(command->payload)); !refused.empty())
            note(refused);
        restartMiner();
        break;
    case 7:
        // A refused switch has changed nothing in the simulation, so the miner is left running as
        // it was.
        if (const std::string refused = m_sim.switchCoin(parseItems(command->payload)); !refused.empty())
            note("coin switch refused: " + refused);
        else
            restartMiner();
        break;
    default: // 8 (to the tray) has no window here to hide; 9 is reserved
        break;
    }
}

// Holds one pending step at a time: a new call replaces the step still waiting, and m_stateStep
// stops one whose timer has already fired.
void RigClient::afterState(std::chrono::steady_clock::duration delay, void (RigClient::*step)())
{
    const std::uint32_t current = ++m_stateStep;
    m_stateTimer.expires_after(delay);
    m_stateTimer.async_wait([this, current, step](const std::error_code& ec) {
        if (!ec && current == m_stateStep && !m_shutdown)
            (this->*step)();
    });
}

// Reports the starting state at once and the mining state 2 to 3 seconds later through minerUp. A
// second call during the wait starts the wait again.
void RigClient::restartMiner()
{
    m_sim.startMiner();
    sendStatus();
    afterState(m_ctx.jitter(StepLow, StepHigh), &RigClient::minerUp);
}

void RigClient::minerUp()
{
    m_sim.minerRunning(m_ctx.now());
    sendStatus();
}

void RigClient::stopMiner()
{
    // Without this a pending minerUp would set the stopped miner mining again.
    ++m_stateStep;
    m_stateTimer.cancel();
    m_sim.stopMiner();
    sendStatus();
}

void RigClient::restartComputer()
{
    // A step pending from before the restart must not run while the computer is down.
    ++m_stateStep;
    m_stateTimer.cancel();
    if (m_update) {
        m_update->cancel();
        m_update.reset();
        note("update: cancelled by the computer restart");
    }
    // No automatic reconnect: the rig is to stay away until bootUp, or for good if startup is off.
    disconnect({}, false);
    if (m_sim.config(t::KeyStartup) != t::SwitchOn) {
        note("computer restarted; the agent does not start with it (startup is off), so this rig stays "
             "away until rigagent restarts");
        return;
    }
    const auto delay = m_ctx.jitter(StepLow, StepHigh);
    const std::uint32_t generation = ++m_generation;
    m_connectTimer.expires_after(delay);
    m_connectTimer.async_wait([this, generation](const std::error_code& ec) {
        if (!ec && generation == m_generation && !m_shutdown)
            bootUp();
    });
}

void RigClient::bootUp()
{
    // Set before connecting so that the first status line already shows the miner waiting to
    // start.
    m_sim.boot();
    connect();
    // restartMiner adds a wait of its own, so mining resumes 4 to 6 seconds after boot. This runs
    // even if the monitor cannot be reached yet.
    if (m_sim.config(t::KeyAutoopen) == t::SwitchOn)
        afterState(m_ctx.jitter(StepLow, StepHigh), &RigClient::restartMiner);
}

// Checks every item before anything is started, and a refusal leaves the rig as it was. One
// download runs at a time.
void RigClient::fetchUpdate(std::string_view payload)
{
    if (m_update)
        return note("update: refused, a download is already running");
    const std::vector<WireItem> items = parseItems(payload);
    const std::string fileName(findItem(items, "file").value_or(""));
    std::optional<std::uint64_t> size;
    if (const auto text = findItem(items, "size")) {
        size = parseNumber(*text);
        if (!size)
            return note("update: refused, size \"" + output::printable(*text) + "\" is not a number");
    }
    std::uint16_t port = 4490;
    if (const auto text = findItem(items, "port")) {
        const auto number = parseNumber(*text);
        if (!number || *number < 1 || *number > 65535)
            return note("update: refused, port \"" + output::printable(*text) + "\" is not a port");
        port = std::uint16_t(*number);
    }
    std::optional<Sha256Bytes> sha256;
    // With updateUnverified set the item is not even parsed, so a malformed digest does not refuse
    // the update.
    if (const auto text = findItem(items, "sha256"); text && !m_ctx.options.updateUnverified) {
        sha256 = parseSha256Hex(*text);
        if (!sha256)
            return note("update: refused, sha256 \"" + output::printable(text->substr(0, 80)) +
                        "\" is not 64 hex digits");
    }
    std::error_code ec;
    // The download goes to the address this connection actually reached, so the host name is not
    // looked up again.
    const asio::ip::tcp::endpoint peer = m_socket.remote_endpoint(ec);
    if (ec)
        return note("update: refused, no connection to the monitor");

    // The rig's folder is named after the miner, which the monitor can set;
    // fall back to the computer name when that is not a plain name.
    const std::string_view miner = m_sim.minerName();
    UpdateFetch::Request request;
    request.address = peer.address();
    request.port = port;
    const std::string& host = m_ctx.options.host;
    // A colon marks an IPv6 address, which a Host header needs in brackets: "::1" becomes "[::1]".
    request.hostHeader = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    request.fileName = fileName;
    request.size = size;
    request.sha256 = sha256;
    request.resultLine = !m_ctx.options.updateUnverified;
    request.damage = m_ctx.options.updateDamage;
    request.folder = std::filesystem::path(m_ctx.options.updateDir) /
                     std::string(isSafeFileName(miner) ? miner : std::string_view(m_sim.computerName()));
    // The download is not tied to m_generation, so it outlasts a dropped connection; shutdown and
    // restartComputer are what cancel it. Clearing m_update at the end lets the next update
    // command in.
    m_update = UpdateFetch::start(m_ctx.io, std::move(request), [this](bool ok, const std::string& text) {
        note((ok ? "update: " : "update failed: ") + output::printable(text));
        m_update.reset();
    });
}

// --- sending ---------------------------------------------------------------

void RigClient::sendStatus()
{
    // Returns before appendStatusLine, which advances the simulation. Time spent offline is made
    // up by the next report, which counts from the last one.
    if (!m_connected || m_ctx.silent)
        return;
    std::string line;
    line.reserve(160 + 40 * m_sim.gpus().size());
    m_sim.appendStatusLine(line, m_ctx.now());
    queue(std::move(line), true, 1);
}

void RigClient::sendFlood()
{
    if (!m_connected || m_ctx.silent)
        return;
    const std::uint32_t generation = m_generation;
    // When not admitted, this call sends nothing; the callback tries again, provided the
    // connection is still the same.
    const bool admitted = m_ctx.flood.admit([this, generation] {
        if (generation == m_generation && !m_shutdown)
            sendFlood();
    });
    if (!admitted)
        return;
    // One report repeated, made afresh each second: the load generator must
    // outrun the fastest reader, so it spends its time in writes, not in
    // formatting figures or copying them.
    std::string lines = std::move(m_floodBuffer);
    const double now = m_ctx.now();
    // The buffer is empty on the first write, or when the last one has not come back from write.
    // Otherwise its 256 lines are reused until they are a second old.
    if (lines.empty() || now - m_floodMadeAt >= 1.0) {
        std::string line;
        m_sim.appendStatusLine(line, now);
        lines.clear();
        lines.reserve(FloodLinesPerWrite * line.size());
        for (int i = 0; i < FloodLinesPerWrite; ++i)
            lines += line;
        m_floodMadeAt = now;
    }
    queue(std::move(lines), true, FloodLinesPerWrite);
}

void RigClient::queue(std::string bytes, bool status, int lines)
{
    if (!m_connected || m_ctx.silent)
        return;
    // A status line still waiting is out of date: the new one replaces it.
    const bool backIsWaiting = m_queue.size() > (m_writing ? 1u : 0u);
    // The front entry is being sent while m_writing is set, and asio still reads its bytes, so it
    // must not be replaced. With one entry in flight a new status is appended; with a second
    // status waiting, that one is overwritten. Looking only at the back keeps the order around a
    // config reply.
    if (status && backIsWaiting && m_queue.back().status) {
        m_queue.back() = Outgoing{std::move(bytes), status, lines};
        return;
    }
    if (m_queue.size() >= MaxQueued)
        return; // the monitor is not reading; it will ask again
    m_queue.push_back(Outgoing{std::move(bytes), status, lines});
    write();
}

void RigClient::write()
{
    // Two async_write calls at once could mix their bytes on the socket, so the next waits for the
    // handler. Adding to the back of a deque does not move the front entry being sent.
    if (m_writing || m_queue.empty())
        return;
    m_writing = true;
    const std::uint32_t generation = m_generation;
    asio::async_write(m_socket, asio::buffer(m_queue.front().bytes),
                      [this, generation](const std::error_code& ec, std::size_t) {
                          if (generation != m_generation)
                              return;
                          m_writing = false;
                          if (ec)
                              return disconnect("connection lost: " + ec.message(), true);
                          // Counted on completion, so lines replaced or dropped in the queue are
                          // left out.
                          m_ctx.linesSent += std::uint64_t(m_queue.front().lines);
                          // Taken back before pop_front destroys the entry, so that sendFlood can
                          // send the same memory again.
                          if (m_ctx.options.flood)
                              m_floodBuffer = std::move(m_queue.front().bytes);
                          m_queue.pop_front();
                          // sendFlood queues and starts the next write itself; the call below then
                          // finds m_writing set and returns.
                          if (m_ctx.options.flood && m_queue.empty())
                              sendFlood();
                          write();
                      });
}

void RigClient::scheduleStatusTick(std::chrono::steady_clock::time_point at)
{
    const std::uint32_t generation = m_generation;
    m_statusTimer.expires_at(at);
    m_statusTimer.async_wait([this, generation](const std::error_code& ec) {
        if (ec || generation != m_generation)
            return;
        sendStatus();
        const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(m_ctx.options.interval));
        // Keep the rig's phase, but never catch up a backlog after a stall.
        const auto now = std::chrono::steady_clock::now();
        // Counts from the planned time, not from when the handler ran. With an interval of 10, a
        // tick due at 100 and handled at 100.3 is followed by one at 110; handled at 125, the next
        // is at 135.
        const auto next = m_statusTimer.expiry() + interval;
        scheduleStatusTick(next > now ? next : now + interval);
    });
}
