#pragma once

// The link thread's rig sockets; not for use elsewhere.

#include "riglink/linkevent.h"
#include "riglink/protocol.h"
#include "riglink/rigrecord.h"

#include <QByteArray>
#include <QString>

#include <asio/io_context.hpp>

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

class LinkConnection;
class LinkPoller;

// What a connection reports to, and borrows from, the session that owns it.
// The connection knows its owner only through this, so the session's
// bookkeeping can change without the socket code that serves it.
class ConnectionOwner {
public:
    virtual ~ConnectionOwner() = default;

    // The lines of one read, in order.
    virtual void onLines(LinkConnection& connection, const std::vector<std::string_view>& lines) = 0;
    // A line went over MaxLineBytes; the connection closes next.
    virtual void onLongLine(LinkConnection& connection) = 0;
    virtual void onClosed(LinkConnection& connection, const QString& why) = 0;
    // After a read: false when the connection holds more than its share.
    virtual bool hold(LinkConnection& connection) = 0;
    virtual void note(const QString& text) = 0;
    // The one read buffer of all connections, and the list of a read's lines.
    virtual std::vector<char>& readBuffer() = 0;
    virtual std::vector<std::string_view>& readLines() = 0;
    virtual LinkPoller& poller() = 0;
};

// The session's own epoll set of rig sockets, read on the session's tick.
// Asio's reactor wakes the thread for every arriving line (its sockets are
// edge-triggered and always watched) and re-arms each wait with a system
// call; at 10,000 rigs reporting every 10 s that was most of the link's cost.
// Lines go to the owner in batches anyway, so reading them a tick later costs
// nothing. The set is edge-triggered too, so that the kernel does not check
// every socket it reported once more on the next wait: a socket that a turn
// left with bytes unread waits in a list of its own for the next pass.
class LinkPoller : public std::enable_shared_from_this<LinkPoller> {
public:
    // Ready sockets taken per pass. Those beyond stay ready for the next pass:
    // passing again at once would read them while they hold a few lines each,
    // and small reads cost both ends far more per line than the tick's wait.
    static constexpr int EventsPerPass = 4096;

    explicit LinkPoller(asio::io_context& io);
    ~LinkPoller();
    LinkPoller(const LinkPoller&) = delete;
    LinkPoller& operator=(const LinkPoller&) = delete;

    std::error_code open();
    // Closes the set; any connection still in it is dropped silently.
    void close();

    // False when the system refuses the socket (out of memory or watches).
    bool add(const std::shared_ptr<LinkConnection>& connection);
    // Before its socket is closed.
    void remove(const LinkConnection& connection);
    // Whether to report the socket when it takes more bytes.
    bool watchWritable(const LinkConnection& connection, bool writable);
    bool empty() const { return m_watched.empty(); }
    std::size_t size() const { return m_watched.size(); }

    // Serves the sockets that are ready, without waiting. Where a turn left
    // bytes behind, another pass follows at once instead of on the next tick,
    // so that a busy rig is not held to the tick's pace.
    void pass();

private:
    void serve(LinkConnection& connection, std::uint32_t events);
    void passAgain();

    asio::io_context& m_io;
    int m_epoll = -1;
    bool m_passPosted = false;
    std::vector<epoll_event> m_events = std::vector<epoll_event>(EventsPerPass);
    // Events name connections by number, never by socket: a number is not reused.
    std::unordered_map<ConnectionId, std::shared_ptr<LinkConnection>> m_watched;
    // Connections with bytes left to read, and the list being served (kept for its buffer).
    std::vector<ConnectionId> m_unread, m_serving;
};

// One rig's socket, read and written with plain system calls on the link
// thread; reserve() may be called from any thread.
class LinkConnection : public std::enable_shared_from_this<LinkConnection> {
public:
    static constexpr std::size_t MaxQueuedBytes = 1024 * 1024;
    // Reads of one connection in a row before the others get a turn.
    static constexpr int ReadsPerTurn = 4;

    // Takes over fd, a connected non-blocking socket.
    LinkConnection(std::shared_ptr<ConnectionOwner> owner, int fd, ConnectionId id, QString peerIp);
    ~LinkConnection();
    LinkConnection(const LinkConnection&) = delete;
    LinkConnection& operator=(const LinkConnection&) = delete;

    ConnectionId id() const { return m_id; }
    const QString& peerIp() const { return m_peerIp; }
    int fd() const { return m_fd; }

    // Takes room for bytes in the output queue; false when closed or full.
    bool reserve(std::size_t bytes);

    // What the poller saw on the socket. True when bytes may be left to read
    // (the reads filled the buffer): no new event will say so, so the poller
    // comes back to it, without waiting for the tick.
    bool handle(std::uint32_t events);
    // Sends bytes whose room reserve() took, or queues what the socket does not take yet.
    void write(QByteArray bytes);
    // Closes; the session hands on a Disconnected event saying why.
    void close(const QString& why);
    // Closes without any event (the session is ending).
    void abort();

    // Bytes of an unfinished line held back.
    std::size_t partialBytes() const { return m_framer.buffered(); }

    // The poller's bookkeeping: in its list of connections with bytes unread.
    bool unreadListed = false;
    // The session's bookkeeping: what this connection has for the next batch,
    // one event of each kind at most, later lines replacing earlier ones.
    struct Pending {
        bool listed = false; // in the session's list for the next batch
        std::size_t listIndex = 0;
        bool connected = false; // the Connected event has not gone out yet
        // Made for a batch only: a quiet rig costs a pointer, not twelve buffers.
        std::unique_ptr<StatusReport> status;
        QList<RecordItem> config;
    } pending;
    bool noiseNoted = false;
    // The session's bookkeeping: a status line has come (the connection is a
    // rig, not one of the unidentified ones that a budget bounds).
    bool identified = false;
    // Bytes of this connection counted in the session's total: its unfinished
    // line and its pending status and record.
    std::size_t heldBytes = 0;

private:
    bool readAvailable();
    void sendQueued();
    void release();

    std::shared_ptr<ConnectionOwner> m_owner;
    int m_fd;
    const ConnectionId m_id;
    const QString m_peerIp;
    LineFramer m_framer;
    std::deque<QByteArray> m_out;
    std::size_t m_outSent = 0; // bytes of m_out.front() already sent
    bool m_watchingWritable = false;
    // The peer has closed its side: read on to the end, whatever the next event says.
    bool m_peerClosing = false;
    std::atomic<std::size_t> m_queued{0};
    std::atomic<bool> m_closed{false};
};
