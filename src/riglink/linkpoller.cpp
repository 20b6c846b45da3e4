#include "riglink/linkpoller.h"

#include "riglink/linktexts.h"

#include <asio/post.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {
constexpr std::uint32_t ReadEvents = EPOLLIN | EPOLLRDHUP | EPOLLET;
constexpr std::uint32_t PeerGone = EPOLLRDHUP | EPOLLHUP | EPOLLERR;
} // namespace

// ---------------------------------------------------------------------------
// LinkPoller

LinkPoller::LinkPoller(asio::io_context& io) : m_io(io) {}

LinkPoller::~LinkPoller()
{
    if (m_epoll >= 0)
        ::close(m_epoll);
}

std::error_code LinkPoller::open()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        return std::error_code(errno, std::system_category());
    return {};
}

void LinkPoller::close()
{
    m_watched.clear();
    m_unread.clear();
    if (m_epoll >= 0)
        ::close(m_epoll);
    m_epoll = -1;
}

bool LinkPoller::add(const std::shared_ptr<LinkConnection>& connection)
{
    if (m_epoll < 0)
        return false;
    epoll_event event{};
    event.events = ReadEvents;
    event.data.u64 = connection->id();
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection->fd(), &event) != 0)
        return false;
    // Bytes that came with the connection are read on the next pass.
    m_watched.emplace(connection->id(), connection);
    return true;
}

void LinkPoller::remove(const LinkConnection& connection)
{
    if (m_watched.erase(connection.id()) == 0 || m_epoll < 0)
        return;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.fd(), nullptr);
}

bool LinkPoller::watchWritable(const LinkConnection& connection, bool writable)
{
    if (m_epoll < 0)
        return false;
    epoll_event event{};
    event.events = writable ? ReadEvents | EPOLLOUT : ReadEvents;
    event.data.u64 = connection.id();
    return ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.fd(), &event) == 0;
}

void LinkPoller::pass()
{
    if (m_epoll < 0)
        return;
    m_serving.swap(m_unread);
    for (const ConnectionId id : m_serving) {
        const auto it = m_watched.find(id);
        if (it == m_watched.end())
            continue; // closed since
        const std::shared_ptr<LinkConnection> connection = it->second;
        connection->unreadListed = false;
        serve(*connection, EPOLLIN);
    }
    m_serving.clear();
    // Never waits: the tick is the wait.
    const int ready = ::epoll_wait(m_epoll, m_events.data(), int(m_events.size()), 0);
    for (int i = 0; i < ready; ++i) {
        // epoll_event is packed: its fields are copied out, never bound to a reference.
        const std::uint64_t id = m_events[std::size_t(i)].data.u64;
        const std::uint32_t events = m_events[std::size_t(i)].events;
        const auto it = m_watched.find(id);
        if (it == m_watched.end())
            continue; // closed since
        const std::shared_ptr<LinkConnection> connection = it->second;
        serve(*connection, events);
    }
    if (!m_unread.empty())
        passAgain();
}

void LinkPoller::serve(LinkConnection& connection, std::uint32_t events)
{
    if (connection.handle(events) && !connection.unreadListed) {
        connection.unreadListed = true;
        m_unread.push_back(connection.id());
    }
}

void LinkPoller::passAgain()
{
    // Posted, so that timers and the owner's commands are served in between.
    if (m_passPosted)
        return;
    m_passPosted = true;
    asio::post(m_io, [self = shared_from_this()] {
        self->m_passPosted = false;
        if (self->m_epoll >= 0)
            self->pass();
    });
}

// ---------------------------------------------------------------------------
// LinkConnection

LinkConnection::LinkConnection(std::shared_ptr<ConnectionOwner> owner, int fd, ConnectionId id,
                               QString peerIp)
    : m_owner(std::move(owner)), m_fd(fd), m_id(id), m_peerIp(std::move(peerIp))
{}

LinkConnection::~LinkConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LinkConnection::reserve(std::size_t bytes)
{
    if (m_closed.load())
        return false;
    std::size_t queued = m_queued.load();
    do {
        if (bytes > MaxQueuedBytes - queued)
            return false;
    } while (!m_queued.compare_exchange_weak(queued, queued + bytes));
    return true;
}

bool LinkConnection::handle(std::uint32_t events)
{
    if (m_closed.load())
        return false;
    bool more = false;
    QString failure;
    // A fault in this connection's handling (memory for a huge batch, say)
    // ends this connection, with a note, never the link for every rig.
    try {
        if (events & PeerGone)
            m_peerClosing = true;
        if (events & (EPOLLIN | PeerGone))
            more = readAvailable();
        if ((events & EPOLLOUT) && !m_closed.load())
            sendQueued();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("?");
    }
    if (!failure.isNull()) {
        const QString text = LinkTexts::HandlerFailed.arg(m_peerIp, failure);
        m_owner->note(text);
        close(text);
        return false;
    }
    return more && !m_closed.load();
}

bool LinkConnection::readAvailable()
{
    // Every connection reads into the session's one buffer (the link has one
    // thread), so 10,000 quiet rigs cost no buffers, and a busy one is read in
    // large pieces.
    std::vector<char>& buffer = m_owner->readBuffer();
    bool filled = false;
    for (int turn = 0; turn < ReadsPerTurn; ++turn) {
        const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return filled;
        if (got <= 0) { // end of stream or a broken connection
            close(QString());
            return false;
        }
        std::vector<std::string_view>& lines = m_owner->readLines();
        lines.clear();
        const bool ok = m_framer.feed(std::string_view(buffer.data(), std::size_t(got)),
                                      [&](std::string_view line) { lines.push_back(line); });
        m_owner->onLines(*this, lines);
        if (!ok) {
            m_owner->onLongLine(*this);
            close(LinkTexts::LineTooLong + m_peerIp);
            return false;
        }
        if (!m_owner->hold(*this)) {
            close(LinkTexts::HoldingTooMuch + m_peerIp);
            return false;
        }
        if (std::size_t(got) == buffer.size()) {
            filled = true;
        } else if (!m_peerClosing) {
            // A short read took all there was; the next bytes raise a new event.
            return filled;
        }
        // A closing peer is read on to its end of stream, which closes here.
    }
    // Still more: let the other connections have their turn first.
    return true;
}

void LinkConnection::write(QByteArray bytes)
{
    if (m_closed.load())
        return;
    m_out.push_back(std::move(bytes));
    // Straight out when nothing waits before it; else in turn once the socket takes more.
    if (m_out.size() == 1)
        sendQueued();
}

void LinkConnection::sendQueued()
{
    while (!m_out.empty()) {
        const QByteArray& front = m_out.front();
        const std::size_t size = std::size_t(front.size());
        const ssize_t sent = ::send(m_fd, front.constData() + m_outSent, size - m_outSent, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!m_watchingWritable) {
                m_watchingWritable = true;
                if (!m_owner->poller().watchWritable(*this, true))
                    close(QString());
            }
            return;
        }
        if (sent < 0) {
            close(QString());
            return;
        }
        m_outSent += std::size_t(sent);
        if (m_outSent == size) {
            m_queued.fetch_sub(size);
            m_out.pop_front();
            m_outSent = 0;
        }
    }
    if (m_watchingWritable) {
        m_watchingWritable = false;
        if (!m_owner->poller().watchWritable(*this, false))
            close(QString());
    }
}

void LinkConnection::close(const QString& why)
{
    if (m_closed.exchange(true))
        return;
    const auto self = shared_from_this(); // the tables below may hold the last reference
    release();
    m_owner->onClosed(*this, why);
}

void LinkConnection::abort()
{
    if (m_closed.exchange(true))
        return;
    const auto self = shared_from_this();
    release();
}

void LinkConnection::release()
{
    m_owner->poller().remove(*this);
    ::close(m_fd);
    m_fd = -1;
    m_out.clear();
    m_framer = LineFramer(); // its unfinished line is of no use any more
}
