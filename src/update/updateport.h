#pragma once

// The link thread's side of UpdateServer; not for use elsewhere.

#include "update/downloadresult.h"

#include <QString>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class UpdateFile;
class UpdatePort;

// The rig whose turn it is: only a connection from its address that asks for
// the file's name is served, and only one.
struct DownloadTurn {
    quint64 id = 0;
    asio::ip::address address;
    std::shared_ptr<const UpdateFile> file;
};

// One connection to the update port: reads the request, sends the head and
// the file in chunks (one write in flight, so memory does not grow with the
// file or a slow reader), then reads the rig's result line.
class Download : public std::enable_shared_from_this<Download> {
public:
    Download(asio::ip::tcp::socket socket, asio::ip::address peer, quint64 turn,
             std::weak_ptr<UpdatePort> port, const UpdateTimeouts& timeouts);

    const asio::ip::address& peer() const { return m_peer; }
    // The turn it was let in for.
    quint64 turn() const { return m_turn; }
    void readRequest();
    void serve(std::shared_ptr<const UpdateFile> file);
    // Closes at once; no result follows.
    void abort();

private:
    void armTimer(std::chrono::milliseconds after);
    // Puts the file's next bytes into the chunk after its first `used` bytes.
    void fillChunk(std::size_t used);
    void writeSome();
    void readResult();
    void takeResult(std::string_view line);
    void finish(DownloadResult result);

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    const asio::ip::address m_peer;
    const quint64 m_turn;
    std::weak_ptr<UpdatePort> m_port;
    const UpdateTimeouts m_timeouts;
    std::string m_input;
    std::vector<char> m_chunk;
    std::size_t m_chunkAt = 0, m_chunkEnd = 0; // what of the chunk is still to go
    std::size_t m_chunkFileBytes = 0;          // the file's bytes in the chunk
    std::shared_ptr<const UpdateFile> m_file;
    std::uint64_t m_sent = 0;
    quint64 m_timerGeneration = 0;
    bool m_timedOut = false;
    bool m_done = false;
};

// The update port: its listening socket, the turn, and the connections that
// have not been refused yet.
class UpdatePort : public std::enable_shared_from_this<UpdatePort> {
public:
    // Called on the link thread; never after shutdown().
    struct Events {
        std::function<void(quint64 turn)> started;
        std::function<void(quint64 turn, const DownloadResult& result)> ended;
        std::function<void(const QString& text)> note;
    };
    // Connections reading their request at one time; more are refused.
    static constexpr std::size_t MaxWaiting = 16;
    // Refusals written to the run log in one listening period; one line says
    // when more are kept quiet.
    static constexpr int MaxRefusalNotes = 20;

    UpdatePort(asio::io_context& io, const UpdateTimeouts& timeouts, Events events);

    // On the owner's thread, before run(): IPv6 and IPv4 on one socket where
    // IPv6 exists, else IPv4.
    std::error_code listen(quint16 port);
    quint16 port() const { return m_port; }

    // The link thread from here on.
    void run();
    void shutdown();
    void setTurn(DownloadTurn turn);
    void endTurn(quint64 id);

    // From a download.
    void requested(Download& download, const std::optional<std::string>& name);
    void requestTimedOut(Download& download);
    void ended(Download& download, const DownloadResult& result);
    const UpdateTimeouts& timeouts() const { return m_timeouts; }

private:
    void accept();
    void acceptWaiting();
    void retryAccept();
    void admit(asio::ip::tcp::socket socket);
    void refuse(Download& download, const QString& why);
    void refuseSocket(asio::ip::tcp::socket& socket, const asio::ip::address& peer, const QString& why);
    void note(const asio::ip::address& peer, const QString& why);
    std::shared_ptr<Download> release(Download& download);

    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_acceptRetry;
    const UpdateTimeouts m_timeouts;
    Events m_events;
    quint16 m_port = 0;
    bool m_stopped = false;
    int m_notes = 0;
    std::optional<DownloadTurn> m_turn;
    std::string m_turnName; // the file's name as a request carries it (UTF-8)
    bool m_served = false;  // the turn's download has begun
    std::shared_ptr<Download> m_active;
    std::set<std::shared_ptr<Download>> m_waiting;
};
