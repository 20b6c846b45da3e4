/*
 * Turns the link thread's work into Qt signals on the owner's thread, and the owner's calls into
 * work posted to the link thread. Each successful start() puts one numbered session to work; its
 * batches and notes come back through two callbacks in the shared state as queued calls, and are
 * emitted only while that number is current. The shared state outlives single sessions, and its
 * mutex guards the connection table and the callbacks. Sending and closing look a connection up
 * there, then leave the socket work to the link thread.
 */
#include "riglink/linkserver.h"

#include "base/iothread.h"
#include "riglink/filelimit.h"
#include "riglink/linklimits.h"
#include "riglink/linksession.h"
#include "riglink/linktexts.h"

#include <asio/error.hpp>
#include <asio/post.hpp>

#include <algorithm>

// Two constants state one limit: changing either alone stops the build.
static_assert(std::size_t(LinkServer::MaxLineBytes) == MaxLineBytes);

struct LinkServer::Impl {
    explicit Impl(IoThread& thread) : io(thread) {}

    IoThread& io;
    std::shared_ptr<LinkShared> shared = std::make_shared<LinkShared>();
    // Owner's thread only.
    std::shared_ptr<LinkSession> session;
    quint64 sessionId = 0; // 0 while stopped: batches of an ended session are dropped
    // A failed start() uses up a number too, and none is ever 0, the value for stopped.
    quint64 nextSessionId = 1;
    quint16 port = 0;
    LinkLimits::PeerBudgets budgets;
    StartFailure lastFailure = StartFailure::None;
};

LinkServer::LinkServer(IoThread& io, QObject* parent) : QObject(parent), d(std::make_unique<Impl>(io))
{
    // Called on the link thread with the shared mutex held; the destructor
    // clears them under that mutex, so `this` is alive whenever they run.
    d->shared->deliverBatch = [this](quint64 session, LinkBatch&& batch) {
        // Queued, so the slots run after the link thread has let go of the mutex; a slot that
        // calls send() takes that same mutex.
        QMetaObject::invokeMethod(
            this,
            [this, session, batch = std::move(batch)] {
                // A batch of session 1 that arrives after a restart finds 2 here and is dropped,
                // yet still clears the flag below.
                if (session == d->sessionId)
                    emit batchReady(batch);
                // Applied: the link may hand on the next one.
                d->shared->batchInFlight.store(false);
            },
            Qt::QueuedConnection);
    };
    d->shared->deliverNote = [this](quint64 session, const QString& text) {
        QMetaObject::invokeMethod(
            this,
            [this, session, text] {
                if (session == d->sessionId)
                    emit note(text);
            },
            Qt::QueuedConnection);
    };
}

LinkServer::~LinkServer()
{
    // Before the lock, not under it: the session's shutdown takes the same mutex on the link
    // thread while this thread waits.
    stop();
    std::lock_guard lock(d->shared->mutex);
    d->shared->deliverBatch = nullptr;
    d->shared->deliverNote = nullptr;
}

bool LinkServer::start(quint16 port, QString* error)
{
    // Already listening: the port asked for is not compared, and the last failure stays as it was.
    if (d->session)
        return true;
    auto session = std::make_shared<LinkSession>(d->io.context(), d->shared, d->nextSessionId++,
                                                 std::chrono::milliseconds(BatchIntervalMs), raiseFileLimit(),
                                                 d->budgets);
    // Bound on the caller's thread before run() is posted, so the error and the chosen port are
    // known on return.
    const std::error_code ec = session->listen(port);
    if (ec) {
        if (ec == asio::error::access_denied || ec == asio::error::no_permission)
            d->lastFailure = StartFailure::AccessDenied;
        else if (ec == asio::error::address_in_use)
            d->lastFailure = StartFailure::AddressInUse;
        else
            d->lastFailure = StartFailure::Other;
        if (error)
            *error = QString::fromLocal8Bit(ec.message());
        return false;
    }
    d->lastFailure = StartFailure::None;
    // A batch of an earlier session that was never applied holds nothing back.
    d->shared->batchInFlight.store(false);
    d->session = session;
    d->sessionId = session->id();
    d->port = session->port();
    asio::post(d->io.context(), [session] { session->run(); });
    return true;
}

void LinkServer::setPeerBudgets(int unidentified, int unidentifiedPerAddress)
{
    // Zero or less counts as 1. The running session keeps the copy it was built with.
    d->budgets = {std::max(unidentified, 1), std::max(unidentifiedPerAddress, 1)};
}

void LinkServer::stop()
{
    if (!d->session)
        return;
    auto session = std::move(d->session);
    d->session.reset();
    d->sessionId = 0;
    d->port = 0;
    // On the link thread, which uses the session's tables and sockets without a lock.
    d->io.runAndWait([&session] { session->shutdown(); });
}

bool LinkServer::isListening() const
{
    return d->session != nullptr;
}

quint16 LinkServer::port() const
{
    return d->port;
}

LinkServer::StartFailure LinkServer::lastStartFailure() const
{
    return d->lastFailure;
}

bool LinkServer::send(ConnectionId connection, const QByteArray& bytes)
{
    std::shared_ptr<LinkConnection> target;
    {
        std::lock_guard lock(d->shared->mutex);
        const auto it = d->shared->connections.find(connection);
        if (it == d->shared->connections.end())
            return false;
        target = it->second;
    }
    // Room is taken now, the write comes later: with 1,000,000 bytes queued, 48,576 more fit and
    // 48,577 are refused. True therefore means queued, not sent; a connection that closes first
    // drops the bytes.
    if (!target->reserve(std::size_t(bytes.size())))
        return false;
    if (!bytes.isEmpty())
        asio::post(d->io.context(), [target, bytes] { target->write(bytes); });
    return true;
}

void LinkServer::close(ConnectionId connection)
{
    std::shared_ptr<LinkConnection> target;
    {
        std::lock_guard lock(d->shared->mutex);
        const auto it = d->shared->connections.find(connection);
        if (it == d->shared->connections.end())
            return;
        target = it->second;
    }
    // Output the socket has not taken yet is discarded. If the connection has closed by itself
    // meanwhile, this does nothing.
    asio::post(d->io.context(), [target] { target->close(LinkTexts::ClosedByMonitor); });
}

int LinkServer::connectionCount() const
{
    std::lock_guard lock(d->shared->mutex);
    return int(d->shared->connections.size());
}

quint64 LinkServer::linesReceived() const
{
    // Relaxed is enough for a count that guards no other data. It runs on across stop() and
    // start().
    return d->shared->lines.load(std::memory_order_relaxed);
}

quint64 LinkServer::noiseLines() const
{
    return d->shared->noiseLines.load(std::memory_order_relaxed);
}

quint64 LinkServer::longLineCloses() const
{
    return d->shared->longLineCloses.load(std::memory_order_relaxed);
}

LinkServer::Counters LinkServer::counters() const
{
    const LinkShared& s = *d->shared;
    const auto read = [](const std::atomic<quint64>& counter) {
        return counter.load(std::memory_order_relaxed);
    };
    // Filled by position, so the order must match the struct; a swap would still compile. Each
    // counter is read on its own: a new batch may show before its reports do.
    return Counters{read(s.lines),
                    read(s.reports),
                    read(s.batches),
                    read(s.noiseLines),
                    read(s.longLineCloses),
                    read(s.heldCloses),
                    read(s.refusedConnections),
                    read(s.unidentifiedCloses)};
}
