#pragma once

// The link thread's side of LinkServer; not for use elsewhere.

#include "riglink/linkevent.h"
#include "riglink/linklimits.h"
#include "riglink/linkpoller.h"
#include "riglink/protocol.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

// What the link thread and the owner's thread share. The mutex guards the
// connection table and the two hand-over functions; the counters are atomic.
struct LinkShared {
    std::mutex mutex;
    std::unordered_map<ConnectionId, std::shared_ptr<LinkConnection>> connections;
    // Hand a batch or a note to the owner's thread (queued); empty once the owner is gone.
    std::function<void(quint64 session, LinkBatch&& batch)> deliverBatch;
    std::function<void(quint64 session, const QString& text)> deliverNote;
    // Set when a batch is handed over, cleared once the owner has applied it:
    // until then the link merges into the next batch instead of queuing more.
    std::atomic<bool> batchInFlight{false};
    std::atomic<quint64> lines{0};
    std::atomic<quint64> noiseLines{0};
    // Connections closed because a line went over MaxLineBytes.
    std::atomic<quint64> longLineCloses{0};
    // Batches and status reports handed to the owner.
    std::atomic<quint64> batches{0};
    std::atomic<quint64> reports{0};
    // Connections refused at the cap or closed for holding too much.
    std::atomic<quint64> refusedConnections{0};
    std::atomic<quint64> heldCloses{0};
    // Connections closed, oldest first, to keep the unidentified ones within their budgets.
    std::atomic<quint64> unidentifiedCloses{0};
    // Connection numbers are never reused while the program runs.
    std::atomic<ConnectionId> nextConnection{1};
};

// One listening period, from start() to stop(). listen() runs on the owner's
// thread before the session is handed to the link thread; everything else
// runs on the link thread.
class LinkSession final : public ConnectionOwner, public std::enable_shared_from_this<LinkSession> {
public:
    static constexpr std::chrono::milliseconds AcceptRetryDelay{200};
    static constexpr std::size_t ReadBufferBytes = 64 * 1024;
    // Connections taken in one go before other work gets a turn.
    static constexpr int AcceptsPerTurn = 64;
    // The link thread's pace while rigs are connected: it reads what came and
    // hands it on as one batch. The batch interval, so that a line waits one
    // interval at most and the thread wakes no more often than the batches go.
    static constexpr std::chrono::milliseconds TickInterval{50};
    // The pace while few lines come: every wake of the link thread and every
    // batch costs the same however little it carries, so a small farm is read
    // less often and pays per report what a large one pays.
    static constexpr std::chrono::milliseconds QuietTickInterval{250};
    // Lines a tick should find before the pace goes up to TickInterval.
    static constexpr double LinesPerTick = 32;

    LinkSession(asio::io_context& io, std::shared_ptr<LinkShared> shared, quint64 id,
                std::chrono::milliseconds batchInterval, long fileLimit, LinkLimits::PeerBudgets budgets);

    // Binds and listens: IPv6 and IPv4 on one socket where IPv6 exists, else IPv4.
    std::error_code listen(quint16 port);
    quint16 port() const { return m_port; }
    quint64 id() const { return m_id; }

    void run();
    // Closes the listening socket and every connection; no event follows.
    void shutdown();
    bool stopped() const { return m_stopped; }

    // From a connection: the lines of one read, in order.
    void onLines(LinkConnection& connection, const std::vector<std::string_view>& lines) override;
    void onLongLine(LinkConnection& connection) override;
    void onClosed(LinkConnection& connection, const QString& why) override;
    // After a read: counts what the connection holds now. False when the
    // link holds too much and this connection more than its share: the
    // caller closes it.
    bool hold(LinkConnection& connection) override;
    void note(const QString& text) override;
    // Connections are read one at a time: they share one buffer.
    std::vector<char>& readBuffer() override { return m_readBuffer; }
    std::vector<std::string_view>& readLines() override { return m_readLines; }
    LinkPoller& poller() override { return *m_poller; }

private:
    void waitForConnections();
    void acceptPending();
    void acceptFailed(int error);
    void refuse(int fd);
    bool addConnection(int fd, const QString& peerIp);
    // Before a new connection is taken: closes the oldest unidentified
    // connections that its coming would put over a budget or near the
    // open-file limit (fd: the new connection's descriptor).
    void makeRoom(const QString& peerIp, int fd);
    void shed(ConnectionId id);
    void identify(LinkConnection& connection);
    void forgetUnidentified(LinkConnection& connection);
    // Puts the connection in the list for the next batch.
    void list(LinkConnection& connection);
    void unlist(LinkConnection& connection);
    void noteNoise(LinkConnection& connection);
    void setConfig(LinkConnection& connection, QList<RecordItem>&& items);
    // The connection's status for the next batch.
    StatusReport& statusOf(LinkConnection& connection);
    void release(LinkConnection& connection);
    bool hasPending() const { return !m_listed.empty() || !m_closed.empty(); }
    void startTicking();
    void waitTick();
    void tick();
    // The wait until the next tick, from the rate lines come at.
    std::chrono::steady_clock::duration tickInterval(std::chrono::steady_clock::time_point at);
    void flush(std::chrono::steady_clock::time_point at);

    asio::io_context& m_io;
    std::shared_ptr<LinkShared> m_shared;
    const quint64 m_id;
    const std::chrono::milliseconds m_batchInterval;
    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_acceptRetry;
    asio::steady_timer m_tick;
    std::shared_ptr<LinkPoller> m_poller;
    quint16 m_port = 0;
    bool m_stopped = false;
    bool m_acceptErrorNoted = false;
    const long m_maxConnections;
    const long m_shedFilesAt;
    const LinkLimits::PeerBudgets m_budgets;
    long m_otherFiles = 0; // the process's open files when the session began
    // Connections that have sent no status line yet, oldest first (numbers
    // grow), in all and per source address.
    std::map<ConnectionId, LinkConnection*> m_unidentified;
    QHash<QString, std::map<ConnectionId, LinkConnection*>> m_unidentifiedByAddress;
    // Said once per episode: an episode ends once the unidentified
    // connections are down to half their budget (per address: half its cap;
    // open files: below nine tenths of where shedding starts).
    bool m_unidentifiedNoted = false;
    bool m_filesNoted = false;
    QSet<QString> m_addressesNoted;
    bool m_capNoted = false;
    bool m_heldNoted = false;
    std::size_t m_heldBytes = 0; // the sum of every connection's heldBytes
    bool m_ticking = false;
    std::chrono::steady_clock::time_point m_lastFlush;
    std::chrono::steady_clock::time_point m_lastTick;
    quint64 m_linesAtTick = 0;
    double m_lineRate = 0; // lines per second, smoothed over the last ticks
    std::vector<char> m_readBuffer = std::vector<char>(ReadBufferBytes);
    std::vector<std::string_view> m_readLines;
    // Connections with events for the next batch, and the Disconnected events
    // of connections the owner knows of: together the next batch, whose size
    // stays bounded by the connections however long the owner takes.
    std::vector<std::shared_ptr<LinkConnection>> m_listed;
    LinkBatch m_closed;
};
