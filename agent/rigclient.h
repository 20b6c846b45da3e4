#pragma once

#include "agent/rigsim.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

struct FarmContext;
class UpdateFetch;

// One rig's agent: its connection to the monitor, its status timer, the
// commands it takes and the state changes they cause. Every handler runs on
// the one io_context thread.
class RigClient {
public:
    static constexpr std::size_t MaxLineBytes = 64 * 1024;
    static constexpr std::size_t MaxQueued = 32; // pending writes
    static constexpr int FloodLinesPerWrite = 256;

    RigClient(FarmContext& context, const RigSetup& setup);
    ~RigClient();
    RigClient(const RigClient&) = delete;
    RigClient& operator=(const RigClient&) = delete;

    void start(std::chrono::steady_clock::duration delay);
    // For good: closes the connection, stops every timer and download.
    void shutdown();
    bool isConnected() const { return m_connected; }

private:
    void scheduleConnect(std::chrono::steady_clock::duration delay);
    void connect();
    void connected();
    void disconnect(std::string_view why, bool reconnect);
    void read();
    void handleLine(const std::string& line);

    void sendStatus();
    void sendFlood();
    void queue(std::string bytes, bool status, int lines);
    void write();
    void scheduleStatusTick(std::chrono::steady_clock::time_point at);

    void restartMiner();
    void stopMiner();
    void restartComputer();
    void afterState(std::chrono::steady_clock::duration delay, void (RigClient::*step)());
    void minerUp();
    void bootUp();
    void fetchUpdate(std::string_view payload);
    void note(std::string_view text) const;

    struct Outgoing {
        std::string bytes;
        bool status = false;
        int lines = 0;
    };

    FarmContext& m_ctx;
    RigSim m_sim;
    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_connectTimer;
    asio::steady_timer m_statusTimer;
    asio::steady_timer m_stateTimer;
    std::string m_readBuffer;
    std::deque<Outgoing> m_queue;
    // The last flood write's lines, sent again until they are a second old. A
    // fresh buffer per write would have the allocator give pages back and
    // fault them in again.
    std::string m_floodBuffer;
    double m_floodMadeAt = 0;
    std::shared_ptr<UpdateFetch> m_update;
    std::uint32_t m_generation = 0; // connection attempt; handlers of older ones do nothing
    std::uint32_t m_stateStep = 0;  // pending state change; a newer command supersedes it
    bool m_connected = false;
    bool m_writing = false;
    bool m_shutdown = false;
};
