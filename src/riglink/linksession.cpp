#include "riglink/linksession.h"

#include "riglink/linktexts.h"

#include <asio/ip/v6_only.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

using asio::ip::tcp;

namespace {
QString peerText(const tcp::endpoint& endpoint)
{
    asio::ip::address address = endpoint.address();
    // A dual-stack socket sees IPv4 rigs as ::ffff:a.b.c.d; the operator knows them as a.b.c.d.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return QString::fromStdString(address.to_string());
}

bool noIpv6(const std::error_code& ec)
{
    if (ec.category() != asio::error::get_system_category())
        return false;
    return ec.value() == EAFNOSUPPORT || ec.value() == EADDRNOTAVAIL || ec.value() == EPROTONOSUPPORT;
}

// The connection failed before it was taken: the next one may be fine.
bool acceptRetryable(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    // Linux hands on a new connection's pending network error from accept.
    case ENETDOWN:
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// LinkSession

LinkSession::LinkSession(asio::io_context& io, std::shared_ptr<LinkShared> shared, quint64 id,
                         std::chrono::milliseconds batchInterval)
    : m_io(io), m_shared(std::move(shared)), m_id(id), m_batchInterval(batchInterval), m_acceptor(io),
      m_acceptRetry(io), m_tick(io), m_poller(std::make_shared<LinkPoller>(io))
{}

bool LinkSession::openAndBind(const tcp::endpoint& endpoint, std::error_code& ec)
{
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec && endpoint.protocol() == tcp::v6())
        m_acceptor.set_option(asio::ip::v6_only(false), ec);
    // Lets a restarted monitor bind while old connections sit in TIME_WAIT;
    // a port another program listens on still fails.
    if (!ec)
        m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        m_acceptor.bind(endpoint, ec);
    if (ec) {
        std::error_code ignored;
        m_acceptor.close(ignored);
        return false;
    }
    return true;
}

std::error_code LinkSession::listen(quint16 port)
{
    std::error_code ec;
    if (!openAndBind(tcp::endpoint(tcp::v6(), port), ec)) {
        if (!noIpv6(ec))
            return ec;
        if (!openAndBind(tcp::endpoint(tcp::v4(), port), ec))
            return ec;
    }
    // Many rigs reconnect at once after a restart of the monitor.
    m_acceptor.listen(tcp::acceptor::max_listen_connections, ec);
    // Connections are taken with accept4 until none is left.
    if (!ec)
        m_acceptor.non_blocking(true, ec);
    if (!ec)
        m_port = m_acceptor.local_endpoint(ec).port();
    if (!ec)
        ec = m_poller->open();
    if (ec) {
        std::error_code ignored;
        m_acceptor.close(ignored);
    }
    return ec;
}

void LinkSession::run()
{
    m_lastFlush = std::chrono::steady_clock::now() - m_batchInterval;
    waitForConnections();
}

void LinkSession::shutdown()
{
    m_stopped = true;
    std::error_code ignored;
    m_acceptor.close(ignored);
    m_acceptRetry.cancel();
    m_tick.cancel();
    std::unordered_map<ConnectionId, std::shared_ptr<LinkConnection>> connections;
    {
        std::lock_guard lock(m_shared->mutex);
        connections.swap(m_shared->connections);
    }
    for (auto& [id, connection] : connections)
        connection->abort();
    m_poller->close();
    m_pending.clear();
}

void LinkSession::waitForConnections()
{
    // Only the listening socket stays in Asio's reactor; rigs go to the poller.
    m_acceptor.async_wait(tcp::acceptor::wait_read, [self = shared_from_this()](std::error_code ec) {
        if (self->m_stopped || ec == asio::error::operation_aborted)
            return;
        if (ec)
            self->acceptFailed();
        else
            self->acceptPending();
    });
}

void LinkSession::acceptPending()
{
    for (int i = 0; i < AcceptsPerTurn; ++i) {
        tcp::endpoint peer;
        socklen_t length = socklen_t(peer.capacity());
        const int fd =
            ::accept4(m_acceptor.native_handle(), peer.data(), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (fd < 0 && acceptRetryable(errno))
            continue;
        if (fd < 0) {
            acceptFailed();
            return;
        }
        peer.resize(length);
        if (!addConnection(fd, peer)) {
            acceptFailed();
            return;
        }
        m_acceptErrorNoted = false;
    }
    // Reported again at once while connections are waiting.
    waitForConnections();
}

void LinkSession::acceptFailed()
{
    // Out of descriptors or memory: say so once, wait a little, go on
    // accepting; rigs retry their connection on their own.
    if (!m_acceptErrorNoted) {
        m_acceptErrorNoted = true;
        note(LinkTexts::UnexpectedError);
    }
    m_acceptRetry.expires_after(AcceptRetryDelay);
    m_acceptRetry.async_wait([self = shared_from_this()](std::error_code ec) {
        if (!ec && !self->m_stopped)
            self->waitForConnections();
    });
}

bool LinkSession::addConnection(int fd, const tcp::endpoint& peer)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const ConnectionId id = m_shared->nextConnection.fetch_add(1);
    auto connection = std::make_shared<LinkConnection>(shared_from_this(), fd, id, peerText(peer));
    if (!m_poller->add(connection)) {
        connection->abort();
        return false;
    }
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->connections.emplace(id, connection);
    }
    LinkEvent event;
    event.kind = LinkEvent::Kind::Connected;
    event.connection = id;
    event.peerIp = connection->peerIp();
    push(std::move(event));
    return true;
}

void LinkSession::onLines(LinkConnection& connection, const std::vector<std::string_view>& lines)
{
    // Status lines are read from the last one back, later lines winning. Once
    // the lines after have filled every field, an earlier status line only
    // needs telling from noise, which its first tag does: a rig that sends
    // faster than it is read costs one full reading per read, not one per line.
    enum Kind : std::uint8_t { Blank, Record, Status, Noise, Unread };
    m_lineKinds.resize(lines.size());
    LineFields latest;
    for (std::size_t i = lines.size(); i-- > 0;) {
        const LineStart start = lineStart(lines[i]);
        if (start == LineStart::Blank) {
            m_lineKinds[i] = Blank;
        } else if (start == LineStart::Record) {
            m_lineKinds[i] = Record;
        } else if (start == LineStart::Noise) {
            m_lineKinds[i] = Noise;
        } else if (latest.full()) {
            m_lineKinds[i] = Unread;
        } else {
            const LineFields fields = scanStatus(lines[i]);
            m_lineKinds[i] = fields.empty() ? Noise : Status;
            latest.addMissing(fields);
        }
    }
    // In order, so that the Status and Config events stand as the lines did.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        switch (m_lineKinds[i]) {
        case Blank:
            break;
        case Record:
            if (QList<RecordItem> items = parseRecordItems(lines[i]); !items.isEmpty())
                pushConfig(connection, std::move(items));
            else
                noteNoise(connection);
            break;
        case Unread:
            if (!hasStatusField(lines[i])) {
                noteNoise(connection);
                break;
            }
            [[fallthrough]];
        case Status:
            statusOf(connection);
            break;
        case Noise:
            noteNoise(connection);
            break;
        }
    }
    if (!latest.empty())
        statusOf(connection).merge(latest);
}

void LinkSession::noteNoise(LinkConnection& connection)
{
    m_shared->noiseLines.fetch_add(1, std::memory_order_relaxed);
    if (!connection.noiseNoted) {
        connection.noiseNoted = true;
        note(LinkTexts::Unrecognised + connection.peerIp());
    }
}

void LinkSession::pushConfig(LinkConnection& connection, QList<RecordItem>&& items)
{
    LinkEvent event;
    event.kind = LinkEvent::Kind::Config;
    event.connection = connection.id();
    event.config = std::move(items);
    push(std::move(event));
}

void LinkSession::onClosed(LinkConnection& connection, const QString& why)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->connections.erase(connection.id());
    }
    if (m_stopped)
        return;
    LinkEvent event;
    event.kind = LinkEvent::Kind::Disconnected;
    event.connection = connection.id();
    event.peerIp = connection.peerIp();
    event.text = why;
    push(std::move(event));
}

void LinkSession::note(const QString& text)
{
    if (m_stopped)
        return;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->deliverNote)
        m_shared->deliverNote(m_id, text);
}

void LinkSession::push(LinkEvent&& event)
{
    m_pending.push_back(std::move(event));
    startTicking();
}

StatusReport& LinkSession::statusOf(LinkConnection& connection)
{
    // A rig that sends faster than the batch interval costs the owner one update, not many.
    if (connection.statusBatch != m_batchNumber) {
        connection.statusBatch = m_batchNumber;
        connection.statusAt = m_pending.size();
        LinkEvent event;
        event.kind = LinkEvent::Kind::Status;
        event.connection = connection.id();
        push(std::move(event));
    }
    return m_pending[connection.statusAt].status;
}

void LinkSession::startTicking()
{
    if (m_ticking)
        return;
    m_ticking = true;
    // At once after a quiet spell: what just happened is due already.
    m_tick.expires_at(std::chrono::steady_clock::now());
    waitTick();
}

void LinkSession::waitTick()
{
    m_tick.async_wait([self = shared_from_this()](std::error_code ec) {
        if (!ec && !self->m_stopped)
            self->tick();
    });
}

void LinkSession::tick()
{
    m_poller->pass();
    // The batch goes out on a tick, never sooner than one interval after the
    // last: the thread wakes once for both.
    const auto at = m_tick.expiry();
    if (!m_pending.empty() && at >= m_lastFlush + m_batchInterval)
        flush(at);
    if (m_poller->empty() && m_pending.empty()) {
        m_ticking = false;
        return;
    }
    // Keeps its cadence (a batch on every second tick), but never catches up after a stall.
    auto next = at + TickInterval;
    for (const auto now = std::chrono::steady_clock::now(); next <= now;)
        next += TickInterval;
    m_tick.expires_at(next);
    waitTick();
}

void LinkSession::flush(std::chrono::steady_clock::time_point at)
{
    m_lastFlush = at;
    ++m_batchNumber;
    LinkBatch batch;
    batch.reserve(m_pending.size());
    batch.swap(m_pending);
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->deliverBatch)
        m_shared->deliverBatch(m_id, std::move(batch));
}
