#include "riglink/linksession.h"

#include "riglink/linktexts.h"

#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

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
} // namespace

// ---------------------------------------------------------------------------
// LinkSession

LinkSession::LinkSession(asio::io_context& io, std::shared_ptr<LinkShared> shared, quint64 id,
                         std::chrono::milliseconds batchInterval)
    : m_io(io), m_shared(std::move(shared)), m_id(id), m_batchInterval(batchInterval), m_acceptor(io),
      m_acceptRetry(io), m_flushTimer(io)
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
    if (!ec)
        m_port = m_acceptor.local_endpoint(ec).port();
    if (ec) {
        std::error_code ignored;
        m_acceptor.close(ignored);
    }
    return ec;
}

void LinkSession::run()
{
    m_lastFlush = std::chrono::steady_clock::now() - m_batchInterval;
    accept();
}

void LinkSession::shutdown()
{
    m_stopped = true;
    std::error_code ignored;
    m_acceptor.close(ignored);
    m_acceptRetry.cancel();
    m_flushTimer.cancel();
    std::unordered_map<ConnectionId, std::shared_ptr<LinkConnection>> connections;
    {
        std::lock_guard lock(m_shared->mutex);
        connections.swap(m_shared->connections);
    }
    for (auto& [id, connection] : connections)
        connection->abort();
    m_pending.clear();
    m_statusAt.clear();
}

void LinkSession::accept()
{
    m_acceptor.async_accept([self = shared_from_this()](std::error_code ec, tcp::socket socket) {
        if (self->m_stopped || ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of descriptors or memory: say so once, wait a little, go on
            // accepting; rigs retry their connection on their own.
            if (!self->m_acceptErrorNoted) {
                self->m_acceptErrorNoted = true;
                self->note(LinkTexts::UnexpectedError);
            }
            self->m_acceptRetry.expires_after(AcceptRetryDelay);
            self->m_acceptRetry.async_wait([self](std::error_code waitEc) {
                if (!waitEc && !self->m_stopped)
                    self->accept();
            });
            return;
        }
        self->m_acceptErrorNoted = false;
        self->addConnection(std::move(socket));
        self->accept();
    });
}

void LinkSession::addConnection(tcp::socket socket)
{
    std::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec)
        return; // gone before we saw it; closing the socket is all there is to do
    socket.set_option(tcp::no_delay(true), ec);
    const ConnectionId id = m_shared->nextConnection.fetch_add(1);
    auto connection =
        std::make_shared<LinkConnection>(shared_from_this(), std::move(socket), id, peerText(peer));
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->connections.emplace(id, connection);
    }
    LinkEvent event;
    event.kind = LinkEvent::Kind::Connected;
    event.connection = id;
    event.peerIp = connection->peerIp();
    push(std::move(event));
    connection->start();
}

void LinkSession::onLine(LinkConnection& connection, std::string_view line)
{
    ParsedLine parsed = parseLine(line);
    switch (parsed.kind) {
    case LineKind::Blank:
        return;
    case LineKind::Status:
        pushStatus(connection.id(), std::move(parsed.status));
        return;
    case LineKind::Config: {
        LinkEvent event;
        event.kind = LinkEvent::Kind::Config;
        event.connection = connection.id();
        event.config = std::move(parsed.config);
        push(std::move(event));
        return;
    }
    case LineKind::Noise:
        m_shared->noiseLines.fetch_add(1, std::memory_order_relaxed);
        if (!connection.noiseNoted) {
            connection.noiseNoted = true;
            note(LinkTexts::Unrecognised + connection.peerIp());
        }
        return;
    }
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
    scheduleFlush();
}

void LinkSession::pushStatus(ConnectionId connection, StatusReport&& report)
{
    // A rig that sends faster than the batch interval costs the owner one update, not many.
    const auto [it, added] = m_statusAt.try_emplace(connection, m_pending.size());
    if (!added) {
        m_pending[it->second].status.mergeFrom(report);
        return;
    }
    LinkEvent event;
    event.kind = LinkEvent::Kind::Status;
    event.connection = connection;
    event.status = std::move(report);
    push(std::move(event));
}

void LinkSession::scheduleFlush()
{
    if (m_flushArmed)
        return;
    m_flushArmed = true;
    // Due at once after a quiet spell, never sooner than one interval after the last batch.
    m_flushTimer.expires_at(m_lastFlush + m_batchInterval);
    m_flushTimer.async_wait([self = shared_from_this()](std::error_code ec) {
        if (!ec && !self->m_stopped)
            self->flush();
    });
}

void LinkSession::flush()
{
    m_flushArmed = false;
    if (m_pending.empty())
        return;
    m_lastFlush = std::chrono::steady_clock::now();
    LinkBatch batch;
    batch.reserve(m_pending.size());
    batch.swap(m_pending);
    m_statusAt.clear();
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->deliverBatch)
        m_shared->deliverBatch(m_id, std::move(batch));
}

// ---------------------------------------------------------------------------
// LinkConnection

LinkConnection::LinkConnection(std::shared_ptr<LinkSession> session, tcp::socket socket, ConnectionId id,
                               QString peerIp)
    : m_session(std::move(session)), m_socket(std::move(socket)), m_id(id), m_peerIp(std::move(peerIp))
{}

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

void LinkConnection::start()
{
    std::error_code ignored;
    m_socket.non_blocking(true, ignored);
    // Bytes may have come with the connection: read before the first wait.
    readAvailable();
}

void LinkConnection::waitReadable()
{
    m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](std::error_code ec) {
        if (self->m_closed.load() || self->m_session->stopped())
            return;
        if (ec) {
            self->close(QString());
            return;
        }
        self->readAvailable();
    });
}

void LinkConnection::readAvailable()
{
    // Every connection reads into the session's one buffer (the link has one
    // thread), so 10,000 quiet rigs cost no buffers, and a busy one is read in
    // large pieces. The socket is read until it has nothing more, because the
    // reactor reports a socket only when new bytes arrive.
    std::vector<char>& buffer = m_session->readBuffer();
    for (int turn = 0; turn < ReadsPerTurn; ++turn) {
        std::error_code ec;
        const std::size_t size = m_socket.read_some(asio::buffer(buffer), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            waitReadable();
            return;
        }
        if (ec) {
            close(QString());
            return;
        }
        quint64 lines = 0;
        const bool ok = m_framer.feed(std::string_view(buffer.data(), size), [&](std::string_view line) {
            ++lines;
            m_session->onLine(*this, line);
        });
        m_session->shared().lines.fetch_add(lines, std::memory_order_relaxed);
        if (!ok) {
            m_session->note(LinkTexts::LineTooLong + m_peerIp);
            close(LinkTexts::LineTooLong + m_peerIp);
            return;
        }
    }
    // Still more: let the other connections have their turn first.
    asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        if (!self->m_closed.load() && !self->m_session->stopped())
            self->readAvailable();
    });
}

void LinkConnection::write(QByteArray bytes)
{
    if (m_closed.load())
        return;
    m_out.push_back(std::move(bytes));
    if (!m_writing)
        writeNext();
}

void LinkConnection::writeNext()
{
    m_writing = true;
    const QByteArray& front = m_out.front();
    asio::async_write(m_socket, asio::buffer(front.constData(), std::size_t(front.size())),
                      [self = shared_from_this()](std::error_code ec, std::size_t) {
                          if (self->m_closed.load())
                              return;
                          self->m_queued.fetch_sub(std::size_t(self->m_out.front().size()));
                          self->m_out.pop_front();
                          if (ec) {
                              self->close(QString());
                              return;
                          }
                          if (self->m_out.empty())
                              self->m_writing = false;
                          else
                              self->writeNext();
                      });
}

void LinkConnection::close(const QString& why)
{
    if (m_closed.exchange(true))
        return;
    std::error_code ignored;
    m_socket.close(ignored);
    m_out.clear();
    m_session->onClosed(*this, why);
}

void LinkConnection::abort()
{
    if (m_closed.exchange(true))
        return;
    std::error_code ignored;
    m_socket.close(ignored);
    m_out.clear();
}
