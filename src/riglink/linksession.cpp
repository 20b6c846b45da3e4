#include "riglink/linksession.h"

#include "riglink/bindaddress.h"
#include "riglink/linklimits.h"
#include "riglink/linktexts.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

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

// Files this process has open now; 0 when /proc cannot tell.
long openFiles()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 0;
    long count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count > 0 ? count - 1 : 0; // not the directory's own
}

// Per-address notes of one episode at most: a flood from many addresses says
// so in a few lines, not one per address.
constexpr qsizetype AddressNotesPerEpisode = 8;
} // namespace

// ---------------------------------------------------------------------------
// LinkSession

LinkSession::LinkSession(asio::io_context& io, std::shared_ptr<LinkShared> shared, quint64 id,
                         std::chrono::milliseconds batchInterval, long fileLimit,
                         LinkLimits::PeerBudgets budgets)
    : m_io(io), m_shared(std::move(shared)), m_id(id), m_batchInterval(batchInterval), m_acceptor(io),
      m_acceptRetry(io), m_tick(io), m_poller(std::make_shared<LinkPoller>(io)),
      m_maxConnections(LinkLimits::connectionCap(fileLimit)),
      m_shedFilesAt(LinkLimits::shedFilesAt(fileLimit)), m_budgets(budgets)
{}

std::error_code LinkSession::listen(quint16 port)
{
    std::error_code ec = bindAllAddresses(m_acceptor, port);
    if (ec)
        return ec;
    // Many rigs reconnect at once after a restart of the monitor.
    m_acceptor.listen(tcp::acceptor::max_listen_connections, ec);
    // Connections are taken with accept4 until none is left.
    if (!ec)
        m_acceptor.non_blocking(true, ec);
    if (!ec)
        m_port = m_acceptor.local_endpoint(ec).port();
    if (!ec)
        ec = m_poller->open();
    m_otherFiles = openFiles();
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
    m_listed.clear();
    m_closed.clear();
    m_heldBytes = 0;
    m_unidentified.clear();
    m_unidentifiedByAddress.clear();
}

void LinkSession::waitForConnections()
{
    // Only the listening socket stays in Asio's reactor; rigs go to the poller.
    m_acceptor.async_wait(tcp::acceptor::wait_read, [self = shared_from_this()](std::error_code ec) {
        if (self->m_stopped || ec == asio::error::operation_aborted)
            return;
        if (ec)
            self->acceptFailed(ec.value());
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
            acceptFailed(errno);
            return;
        }
        peer.resize(length);
        const QString peerIp = peerText(peer);
        makeRoom(peerIp, fd);
        if (long(m_poller->size()) >= m_maxConnections) {
            refuse(fd);
            continue;
        }
        if (!addConnection(fd, peerIp)) {
            acceptFailed(ENOMEM);
            return;
        }
        m_acceptErrorNoted = false;
    }
    // Reported again at once while connections are waiting.
    waitForConnections();
}

void LinkSession::refuse(int fd)
{
    // Taken and closed at once: the rig sees its connection end and retries,
    // instead of waiting in the backlog.
    ::close(fd);
    m_shared->refusedConnections.fetch_add(1, std::memory_order_relaxed);
    if (!m_capNoted) {
        m_capNoted = true;
        note(LinkTexts::ConnectionCap.arg(m_maxConnections));
    }
}

void LinkSession::acceptFailed(int error)
{
    // Out of descriptors or memory: say so once, wait a little, go on
    // accepting; rigs retry their connection on their own.
    if (!m_acceptErrorNoted) {
        m_acceptErrorNoted = true;
        note(error == EMFILE || error == ENFILE ? LinkTexts::OutOfFiles : LinkTexts::UnexpectedError);
    }
    m_acceptRetry.expires_after(AcceptRetryDelay);
    m_acceptRetry.async_wait([self = shared_from_this()](std::error_code ec) {
        if (!ec && !self->m_stopped)
            self->waitForConnections();
    });
}

void LinkSession::makeRoom(const QString& peerIp, int fd)
{
    if (const auto it = m_unidentifiedByAddress.constFind(peerIp);
        it != m_unidentifiedByAddress.cend() && qsizetype(it->size()) >= m_budgets.unidentifiedPerAddress) {
        if (!m_addressesNoted.contains(peerIp) && m_addressesNoted.size() < AddressNotesPerEpisode) {
            m_addressesNoted.insert(peerIp);
            note(LinkTexts::UnidentifiedPerAddress.arg(peerIp).arg(m_budgets.unidentifiedPerAddress));
        }
        shed(it->begin()->first);
    }
    if (!m_unidentified.empty() && qsizetype(m_unidentified.size()) >= m_budgets.unidentified) {
        if (!m_unidentifiedNoted) {
            m_unidentifiedNoted = true;
            note(LinkTexts::UnidentifiedBudget.arg(m_budgets.unidentified));
        }
        shed(m_unidentified.begin()->first);
    }
    // Descriptors are handed out lowest first: the new one's number is a
    // floor for the files open, whatever else the process has opened since.
    const long open = std::max(long(fd) + 1, m_otherFiles + long(m_poller->size()) + 1);
    if (open < m_shedFilesAt / 10 * 9)
        m_filesNoted = false; // the episode is over
    if (!m_unidentified.empty() && open >= m_shedFilesAt) {
        if (!m_filesNoted) {
            m_filesNoted = true;
            note(LinkTexts::FilesNearLimit.arg(m_shedFilesAt));
        }
        shed(m_unidentified.begin()->first);
    }
}

void LinkSession::shed(ConnectionId id)
{
    const auto it = m_unidentified.find(id);
    if (it == m_unidentified.end())
        return;
    m_shared->unidentifiedCloses.fetch_add(1, std::memory_order_relaxed);
    it->second->close(LinkTexts::ClosedByMonitor); // leaves the tables in onClosed
}

void LinkSession::identify(LinkConnection& connection)
{
    connection.identified = true;
    forgetUnidentified(connection);
}

void LinkSession::forgetUnidentified(LinkConnection& connection)
{
    if (m_unidentified.erase(connection.id()) == 0)
        return;
    const auto it = m_unidentifiedByAddress.find(connection.peerIp());
    if (it == m_unidentifiedByAddress.end())
        return;
    it->erase(connection.id());
    if (qsizetype(it->size()) <= m_budgets.unidentifiedPerAddress / 2)
        m_addressesNoted.remove(connection.peerIp());
    if (it->empty())
        m_unidentifiedByAddress.erase(it);
    if (qsizetype(m_unidentified.size()) <= m_budgets.unidentified / 2)
        m_unidentifiedNoted = false;
}

bool LinkSession::addConnection(int fd, const QString& peerIp)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const ConnectionId id = m_shared->nextConnection.fetch_add(1);
    auto connection = std::make_shared<LinkConnection>(shared_from_this(), fd, id, peerIp);
    if (!m_poller->add(connection)) {
        connection->abort();
        return false;
    }
    m_unidentified.emplace(id, connection.get());
    m_unidentifiedByAddress[peerIp].emplace(id, connection.get());
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->connections.emplace(id, connection);
    }
    // Said again only once the cap has been left well behind.
    if (m_capNoted && long(m_poller->size()) < m_maxConnections / 10 * 9)
        m_capNoted = false;
    connection->pending.connected = true;
    list(*connection);
    return true;
}

void LinkSession::onLines(LinkConnection& connection, const std::vector<std::string_view>& lines)
{
    m_shared->lines.fetch_add(lines.size(), std::memory_order_relaxed);
    // Read from the last line back, later lines winning: a status field once
    // the lines after have filled it, and a record once a later one came, only
    // need telling from noise. A rig that sends faster than it is read costs
    // one full reading per read, not one per line.
    LineFields latest;
    bool recordTaken = false;
    for (std::size_t i = lines.size(); i-- > 0;) {
        switch (lineStart(lines[i])) {
        case LineStart::Blank:
            break;
        case LineStart::Record:
            if (recordTaken)
                break; // replaced by the later record
            if (QList<RecordItem> items = parseRecordItems(lines[i]); !items.isEmpty()) {
                recordTaken = true;
                setConfig(connection, std::move(items));
            } else {
                noteNoise(connection);
            }
            break;
        case LineStart::Noise:
            noteNoise(connection);
            break;
        case LineStart::Status:
            if (latest.full()) {
                if (!hasStatusField(lines[i]))
                    noteNoise(connection);
            } else if (const LineFields fields = scanStatus(lines[i]); fields.empty()) {
                noteNoise(connection);
            } else {
                latest.addMissing(fields);
            }
            break;
        }
    }
    if (!latest.empty()) {
        if (!connection.identified)
            identify(connection);
        statusOf(connection).merge(latest);
    }
}

void LinkSession::noteNoise(LinkConnection& connection)
{
    m_shared->noiseLines.fetch_add(1, std::memory_order_relaxed);
    if (!connection.noiseNoted) {
        connection.noiseNoted = true;
        note(LinkTexts::Unrecognised + connection.peerIp());
    }
}

void LinkSession::setConfig(LinkConnection& connection, QList<RecordItem>&& items)
{
    list(connection);
    connection.pending.config = std::move(items);
}

void LinkSession::onLongLine(LinkConnection& connection)
{
    m_shared->longLineCloses.fetch_add(1, std::memory_order_relaxed);
    note(LinkTexts::LineTooLong + connection.peerIp());
}

void LinkSession::onClosed(LinkConnection& connection, const QString& why)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->connections.erase(connection.id());
    }
    if (m_stopped)
        return;
    forgetUnidentified(connection);
    release(connection);
    if (connection.pending.connected) {
        // The owner never heard of it: nothing about it goes out, so that
        // connections that come and go cost the next batch nothing.
        unlist(connection);
        connection.pending = {};
        return;
    }
    LinkEvent event;
    event.kind = LinkEvent::Kind::Disconnected;
    event.connection = connection.id();
    event.peerIp = connection.peerIp();
    event.text = why;
    m_closed.push_back(std::move(event));
    startTicking();
}

namespace {
std::size_t recordBytes(const QList<RecordItem>& items)
{
    std::size_t total = 0;
    for (const RecordItem& item : items)
        total += std::size_t(item.first.size() + item.second.size()) * sizeof(QChar);
    return total;
}
} // namespace

bool LinkSession::hold(LinkConnection& connection)
{
    const LinkConnection::Pending& pending = connection.pending;
    const std::size_t held = connection.partialBytes() + (pending.status ? pending.status->bytes() : 0) +
                             recordBytes(pending.config);
    m_heldBytes = m_heldBytes - connection.heldBytes + held;
    connection.heldBytes = held;
    if (m_heldBytes <= LinkLimits::MaxHeldBytes) {
        if (m_heldBytes <= LinkLimits::MaxHeldBytes / 2)
            m_heldNoted = false;
        return true;
    }
    if (held <= LinkLimits::FairShareBytes)
        return true;
    m_shared->heldCloses.fetch_add(1, std::memory_order_relaxed);
    if (!m_heldNoted) {
        m_heldNoted = true;
        note(LinkTexts::HoldingTooMuch + connection.peerIp());
    }
    return false;
}

void LinkSession::release(LinkConnection& connection)
{
    m_heldBytes -= connection.heldBytes;
    connection.heldBytes = 0;
}

void LinkSession::note(const QString& text)
{
    if (m_stopped)
        return;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->deliverNote)
        m_shared->deliverNote(m_id, text);
}

void LinkSession::list(LinkConnection& connection)
{
    if (connection.pending.listed)
        return;
    connection.pending.listed = true;
    connection.pending.listIndex = m_listed.size();
    m_listed.push_back(connection.shared_from_this());
    startTicking();
}

void LinkSession::unlist(LinkConnection& connection)
{
    if (!connection.pending.listed)
        return;
    const std::size_t at = connection.pending.listIndex;
    std::shared_ptr<LinkConnection> last = m_listed.back();
    last->pending.listIndex = at;
    m_listed[at] = std::move(last);
    m_listed.pop_back();
    connection.pending.listed = false;
}

StatusReport& LinkSession::statusOf(LinkConnection& connection)
{
    // A rig that sends faster than the batch interval costs the owner one update, not many.
    list(connection);
    std::unique_ptr<StatusReport>& status = connection.pending.status;
    if (!status)
        status = std::make_unique<StatusReport>();
    return *status;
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
    if (hasPending() && at >= m_lastFlush + m_batchInterval)
        flush(at);
    if (m_poller->empty() && !hasPending()) {
        m_ticking = false;
        return;
    }
    // Keeps its cadence, but never catches up after a stall.
    const auto interval = tickInterval(at);
    auto next = at + interval;
    for (const auto now = std::chrono::steady_clock::now(); next <= now;)
        next += interval;
    m_tick.expires_at(next);
    waitTick();
}

std::chrono::steady_clock::duration LinkSession::tickInterval(std::chrono::steady_clock::time_point at)
{
    const quint64 lines = m_shared->lines.load(std::memory_order_relaxed);
    const double seconds = std::chrono::duration<double>(at - m_lastTick).count();
    if (seconds > 0)
        m_lineRate = (m_lineRate + double(lines - m_linesAtTick) / seconds) / 2;
    m_linesAtTick = lines;
    m_lastTick = at;
    const auto wanted = std::chrono::duration<double>(LinesPerTick / std::max(m_lineRate, 1.0));
    return std::clamp(std::chrono::duration_cast<std::chrono::steady_clock::duration>(wanted),
                      std::chrono::steady_clock::duration(TickInterval),
                      std::chrono::steady_clock::duration(QuietTickInterval));
}

void LinkSession::flush(std::chrono::steady_clock::time_point at)
{
    // Back-pressure: while the owner has not applied the last batch, what
    // comes merges into this one instead of queuing behind it.
    if (m_shared->batchInFlight.load())
        return;
    m_lastFlush = at;
    LinkBatch batch;
    batch.reserve(m_listed.size() + m_closed.size());
    quint64 reports = 0;
    for (const std::shared_ptr<LinkConnection>& connection : m_listed) {
        LinkConnection::Pending& pending = connection->pending;
        const auto event = [&](LinkEvent::Kind kind) -> LinkEvent& {
            LinkEvent& made = batch.emplace_back();
            made.kind = kind;
            made.connection = connection->id();
            return made;
        };
        if (pending.connected)
            event(LinkEvent::Kind::Connected).peerIp = connection->peerIp();
        if (pending.status) {
            event(LinkEvent::Kind::Status).status = std::move(*pending.status);
            ++reports;
        }
        if (!pending.config.isEmpty()) // only records with items are kept
            event(LinkEvent::Kind::Config).config = std::exchange(pending.config, {});
        pending = {};
        // What it holds now is its unfinished line only.
        const std::size_t held = connection->partialBytes();
        m_heldBytes = m_heldBytes - connection->heldBytes + held;
        connection->heldBytes = held;
    }
    m_listed.clear();
    // After every status: a rig's last report comes before it goes.
    std::move(m_closed.begin(), m_closed.end(), std::back_inserter(batch));
    m_closed.clear();
    m_shared->batches.fetch_add(1, std::memory_order_relaxed);
    m_shared->reports.fetch_add(reports, std::memory_order_relaxed);
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->deliverBatch) {
        m_shared->batchInFlight.store(true);
        m_shared->deliverBatch(m_id, std::move(batch));
    }
}
