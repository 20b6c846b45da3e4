/*
 * Serves the chosen file over TCP to the rig whose turn it is. UpdatePort accepts connections,
 * turns away peers that do not fit the turn and wraps the rest in a Download, which reads the
 * request and reports to requested(). The first fitting request becomes m_active; its Download
 * sends chunk by chunk, reads the rig's result line and ends in finish(), which passes the outcome
 * to ended() and the events. The port owns its downloads while they know it weakly, so no cycle
 * forms. There are no locks: setTurn(), endTurn() and shutdown() must not run at the same time as
 * the handlers.
 */
#include "update/updateport.h"

#include "riglink/bindaddress.h"
#include "update/updatefile.h"
#include "update/updatetexts.h"
#include "update/updatewire.h"

#include <asio/error.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

using asio::ip::tcp;

namespace {

constexpr std::size_t ChunkBytes = 512 * 1024;
// After a failed accept (no file left for a socket): a pause, not a busy loop.
constexpr std::chrono::milliseconds AcceptRetryDelay{200};

// Without this, the comparison with the turn's address in admit() would turn away an IPv4 rig that
// came in over an IPv6 socket.
asio::ip::address plainAddress(asio::ip::address address)
{
    // A dual-stack socket sees IPv4 rigs as ::ffff:a.b.c.d, the link knows them as a.b.c.d.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

// Letter case in the reported hash does not matter: "AB12" matches "ab12". Just the reported side
// is lowered, since ours is lowercase hex already. Comparing the lengths first keeps the index
// inside both.
bool sameHash(std::string_view reported, const QByteArray& ours)
{
    if (reported.size() != std::size_t(ours.size()))
        return false;
    for (std::size_t i = 0; i < reported.size(); ++i) {
        const char c = reported[i] >= 'A' && reported[i] <= 'F' ? char(reported[i] - 'A' + 'a') : reported[i];
        if (c != ours[qsizetype(i)])
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Download

Download::Download(tcp::socket socket, asio::ip::address peer, quint64 turn, std::weak_ptr<UpdatePort> port,
                   const UpdateTimeouts& timeouts)
    : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_peer(std::move(peer)), m_turn(turn),
      m_port(std::move(port)), m_timeouts(timeouts)
{}

void Download::armTimer(std::chrono::milliseconds after)
{
    // A wait that had already expired when it was replaced must not count:
    // each wait knows which one it is.
    const quint64 generation = ++m_timerGeneration;
    // Setting a new expiry cancels the wait before it, but a handler that is already queued still
    // runs without an error. If it carries generation 4 while 5 is current, it does nothing.
    m_timer.expires_after(after);
    m_timer.async_wait([self = shared_from_this(), generation](const std::error_code& ec) {
        if (ec || self->m_done || generation != self->m_timerGeneration)
            return;
        // Set before the close: the handler of the pending read or write sees just an error, and
        // this flag lets it tell a timeout from a broken connection.
        self->m_timedOut = true;
        std::error_code ignored;
        self->m_socket.close(ignored); // the pending operation ends with an error
    });
}

void Download::readRequest()
{
    armTimer(m_timeouts.request);
    // The size limit bounds m_input. A request that reaches it without a blank line ends in an
    // error and is passed on as having no name.
    asio::async_read_until(m_socket, asio::dynamic_buffer(m_input, UpdateWire::MaxRequestBytes), "\r\n\r\n",
                           [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                               if (self->m_done)
                                   return;
                               // Raising the generation as well as cancelling covers a timer
                               // handler that is already queued; it would otherwise close the
                               // socket during the transfer.
                               ++self->m_timerGeneration;
                               self->m_timer.cancel();
                               const auto port = self->m_port.lock();
                               if (!port)
                                   return self->abort();
                               if (ec && self->m_timedOut)
                                   return port->requestTimedOut(*self);
                               if (ec)
                                   return port->requested(*self, std::nullopt);
                               // n counts up to and including the blank line, and taking off 4
                               // removes "\r\n\r\n": for "abc\r\n\r\n" n is 7 and "abc" is left.
                               // m_input may hold more than n bytes, hence the cut.
                               port->requested(*self, UpdateWire::requestedName(
                                                          std::string_view(self->m_input).substr(0, n - 4)));
                           });
}

void Download::serve(std::shared_ptr<const UpdateFile> file)
{
    m_file = std::move(file);
    const std::string head = UpdateWire::responseHead(m_file->name(), m_file->size());
    // The head shares the buffer with the first file bytes. Twice its size guarantees room for
    // some of them even behind a very long head; a head of 300 bytes leaves 524288 - 300 = 523988
    // for the file.
    m_chunk.resize(std::max(ChunkBytes, head.size() * 2));
    std::copy(head.begin(), head.end(), m_chunk.begin());
    fillChunk(head.size());
}

// The parameter is the number of bytes already at the front of the buffer: the head's size in the
// first round, 0 in later ones.
void Download::fillChunk(std::size_t used)
{
    // Whatever is smaller, the room left or the rest of the file. With a head of 300 bytes and a
    // file of 600000, the first round takes 523988 and the second 76012.
    const std::size_t want =
        std::size_t(std::min<std::uint64_t>(m_chunk.size() - used, m_file->size() - m_sent));
    std::size_t got = 0;
    while (got < want) {
        // A read may give less than asked, so the loop goes on until the chunk is complete. A 0 is
        // an error as well, because the offset is still below the file's size here.
        const long long n = m_file->read(m_sent + got, m_chunk.data() + used + got, want - got);
        if (n <= 0)
            return finish({DownloadOutcome::ReadError});
        got += std::size_t(n);
    }
    // File bytes alone, without the head, so that m_sent can be compared with the file's size.
    m_chunkFileBytes = got;
    m_chunkEnd = used + got;
    m_chunkAt = 0;
    writeSome();
}

void Download::writeSome()
{
    // Re-armed for every write that takes bytes: only a reader that takes
    // nothing at all for the stall time is dropped.
    armTimer(m_timeouts.stall);
    // async_write() would report back after the whole chunk, holding a slow rig to one stall time
    // for all of it. Writing some gives control back after each part, and writeSome() sends the
    // rest from m_chunkAt.
    m_socket.async_write_some(
        asio::buffer(m_chunk.data() + m_chunkAt, m_chunkEnd - m_chunkAt),
        [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
            if (self->m_done)
                return;
            if (ec)
                return self->finish({self->m_timedOut ? DownloadOutcome::Stalled : DownloadOutcome::Broken});
            self->m_chunkAt += n;
            if (self->m_chunkAt < self->m_chunkEnd)
                return self->writeSome();
            // Counted when the whole chunk is out. If the connection breaks inside a chunk, the
            // bytes of that chunk are missing from the reported figure.
            self->m_sent += self->m_chunkFileBytes;
            if (self->m_sent < self->m_file->size())
                return self->fillChunk(0);
            self->readResult();
        });
}

void Download::readResult()
{
    m_chunk = std::vector<char>(); // the transfer is over; the line is all that is left
    // The request is still in here, and async_read_until looks at what the buffer already holds:
    // the request's first line end would pass for the end of the result.
    m_input.clear();
    armTimer(m_timeouts.result);
    asio::async_read_until(m_socket, asio::dynamic_buffer(m_input, UpdateWire::MaxResultBytes), "\n",
                           [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                               if (self->m_done)
                                   return;
                               if (!ec)
                                   return self->takeResult(std::string_view(self->m_input).substr(0, n));
                               if (self->m_timedOut)
                                   return self->finish({DownloadOutcome::NoResult});
                               // A reset means the rig closed with bytes it had not read: it
                               // refused the head or gave up, and stored nothing.
                               if (ec == asio::error::connection_reset)
                                   return self->finish({DownloadOutcome::Broken});
                               // A line without its line end before the rig closed still counts.
                               if (ec == asio::error::eof && !self->m_input.empty())
                                   return self->takeResult(self->m_input);
                               // An agent that verifies nothing reads the bytes and closes.
                               self->finish({DownloadOutcome::Unverified});
                           });
}

// The view points into m_input, which must stay as it is until this returns.
void Download::takeResult(std::string_view line)
{
    // Takes off "\n" as well as "\r\n"; a rig that closed early may have sent neither.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const UpdateWire::RigResult result = UpdateWire::parseResult(line);
    switch (result.kind) {
    case UpdateWire::RigResult::Kind::Stored:
        // Stored without a hash leaves nothing to compare, so it ranks with a rig that reports
        // nothing.
        if (result.sha256.empty())
            return finish({DownloadOutcome::Unverified});
        return finish({sameHash(result.sha256, m_file->sha256()) ? DownloadOutcome::Verified
                                                                 : DownloadOutcome::Mismatch});
    case UpdateWire::RigResult::Kind::Refused:
        return finish({DownloadOutcome::Refused, result.reason});
    case UpdateWire::RigResult::Kind::Unknown:
        // A line that cannot be understood does not show that the update failed; all bytes were
        // written, so it counts as unverified.
        return finish({DownloadOutcome::Unverified});
    }
}

// The first outcome counts, later calls return at once. The socket and the timer are closed before
// the port hears of it. ended() drops the port's pointer to this object, which stays alive through
// the pointer held by the calling handler or by requested().
void Download::finish(DownloadResult result)
{
    if (m_done)
        return;
    abort();
    result.sent = m_sent;
    if (const auto port = m_port.lock())
        port->ended(*this, result);
}

// Ends the download without telling the port. Closing the socket completes whatever is pending,
// and those handlers return at their m_done check and let go of the object.
void Download::abort()
{
    m_done = true;
    std::error_code ignored;
    m_timer.cancel();
    m_socket.close(ignored);
}

// ---------------------------------------------------------------------------
// UpdatePort

UpdatePort::UpdatePort(asio::io_context& io, const UpdateTimeouts& timeouts, Events events)
    : m_acceptor(io), m_acceptRetry(io), m_timeouts(timeouts), m_events(std::move(events))
{}

std::error_code UpdatePort::listen(quint16 port)
{
    std::error_code ec = bindAllAddresses(m_acceptor, port);
    if (ec)
        return ec;
    m_acceptor.listen(tcp::acceptor::max_listen_connections, ec);
    // Connections are taken with accept4 until none is left.
    if (!ec)
        m_acceptor.non_blocking(true, ec);
    // Asked back from the socket, so m_port is the port really bound, also when 0 was passed in.
    if (!ec)
        m_port = m_acceptor.local_endpoint(ec).port();
    // A failure after the binding closes the acceptor, which gives the port back.
    if (ec) {
        std::error_code ignored;
        m_acceptor.close(ignored);
    }
    return ec;
}

// Needs a successful listen() before it, and an object owned by a shared_ptr, since accept() calls
// shared_from_this().
void UpdatePort::run()
{
    accept();
}

void UpdatePort::accept()
{
    // Waits until a connection is ready without taking it; acceptWaiting() does the taking.
    m_acceptor.async_wait(tcp::acceptor::wait_read, [self = shared_from_this()](const std::error_code& ec) {
        if (self->m_stopped || ec == asio::error::operation_aborted)
            return;
        if (!ec)
            return self->acceptWaiting();
        self->retryAccept();
    });
}

void UpdatePort::acceptWaiting()
{
    // A few per turn, so a flood of connections never holds up the downloads.
    for (int taken = 0; taken < 64; ++taken) {
        tcp::socket socket(m_acceptor.get_executor());
        const std::error_code ec = acceptCloseOnExec(m_acceptor, socket);
        // The queue is empty, so go back to waiting for the next connection.
        if (ec == std::errc::resource_unavailable_try_again || ec == std::errc::operation_would_block)
            return accept();
        // The connection went before it was taken: the next one may be fine.
        if (ec == std::errc::connection_aborted || ec == std::errc::protocol_error)
            continue;
        if (ec)
            return retryAccept();
        admit(std::move(socket));
    }
    // After 64 tries, failed ones included, more connections may be waiting. The new wait then
    // completes soon, but handlers queued in the meantime get their turn first.
    accept();
}

void UpdatePort::retryAccept()
{
    m_acceptRetry.expires_after(AcceptRetryDelay);
    m_acceptRetry.async_wait([self = shared_from_this()](const std::error_code& waited) {
        // shutdown() cancels this wait, and the flag covers one that had already expired by then.
        if (!waited && !self->m_stopped)
            self->accept();
    });
}

void UpdatePort::admit(tcp::socket socket)
{
    std::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec)
        return; // gone already; the socket closes with this scope
    const asio::ip::address peer = plainAddress(remote.address());
    // Strangers are turned away before a byte is read from them.
    if (!m_turn)
        return refuseSocket(socket, peer, UpdateTexts::NoTurn);
    if (peer != m_turn->address)
        return refuseSocket(socket, peer, UpdateTexts::NotTheRig);
    // Stays set after the download has ended, so a turn serves the file at most once.
    if (m_served)
        return refuseSocket(socket, peer, UpdateTexts::AlreadyServing);
    // A waiting connection holds a socket until its request arrives or times out; the limit keeps
    // their number down.
    if (m_waiting.size() >= MaxWaiting)
        return refuseSocket(socket, peer, UpdateTexts::TooManyWaiting);
    // The download keeps the id of the turn it was let in for, so requested() can see whether the
    // turn has changed since.
    auto download =
        std::make_shared<Download>(std::move(socket), peer, m_turn->id, weak_from_this(), m_timeouts);
    m_waiting.insert(download);
    download->readRequest();
}

// The pointer is copied before erase() destroys the one in the set. Null means that the download
// was no longer waiting.
std::shared_ptr<Download> UpdatePort::release(Download& download)
{
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [&download](const auto& waiting) { return waiting.get() == &download; });
    if (it == m_waiting.end())
        return nullptr;
    std::shared_ptr<Download> held = *it;
    m_waiting.erase(it);
    return held;
}

// Most checks of admit() are made again, because the turn may have ended or changed while the
// request was being read.
void UpdatePort::requested(Download& download, const std::optional<std::string>& name)
{
    const std::shared_ptr<Download> held = release(download);
    if (m_stopped || !held)
        return download.abort();
    if (!m_turn)
        return refuse(download, UpdateTexts::NoTurn);
    // Let in for a turn that has passed on (the next rig may well ask for
    // the same file): its rig is no longer the one being updated.
    if (download.turn() != m_turn->id)
        return refuse(download, UpdateTexts::NotTheRig);
    if (!name)
        return refuse(download, UpdateTexts::BadRequest);
    if (*name != m_turnName)
        return refuse(download, UpdateTexts::WrongName);
    // Several connections of the same rig can be waiting together; the first good request wins and
    // the others end here.
    if (m_served)
        return refuse(download, UpdateTexts::AlreadyServing);
    // The flag, m_active and the started event come before serve(), which can fail on its first
    // read and call ended() at once. That call needs m_active to be set, and listeners should hear
    // of the start before the end.
    m_served = true;
    m_active = held;
    m_events.started(m_turn->id);
    held->serve(m_turn->file);
}

void UpdatePort::requestTimedOut(Download& download)
{
    // The download leaves the set here but lives on through the pointer held by the calling
    // handler.
    release(download);
    if (m_stopped)
        return download.abort();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_timeouts.request).count();
    refuse(download, UpdateTexts::NoRequest.arg(seconds));
}

void UpdatePort::ended(Download& download, const DownloadResult& result)
{
    // Results of a download that is not the active one are dropped, as are all results after
    // shutdown().
    if (m_stopped || m_active.get() != &download)
        return;
    m_active.reset();
    if (m_turn)
        m_events.ended(m_turn->id, result);
}

void UpdatePort::setTurn(DownloadTurn turn)
{
    if (m_stopped)
        return;
    // Aborted and not finished, so the download of the old turn sends no ended event. Connections
    // still waiting stay in the set and are refused in requested() by their old turn id.
    if (m_active)
        m_active->abort();
    m_active.reset();
    // Must come before the move below, which empties turn. The file must not be null.
    m_turnName = turn.file->name().toStdString();
    m_turn = std::move(turn);
    m_served = false;
}

void UpdatePort::endTurn(quint64 id)
{
    // The id keeps a late call from ending the wrong turn: endTurn(4) does nothing once turn 5 is
    // set.
    if (!m_turn || m_turn->id != id)
        return;
    if (m_active)
        m_active->abort();
    m_active.reset();
    m_turn.reset();
    m_served = false;
}

void UpdatePort::shutdown()
{
    // Set first, because the handlers, setTurn(), ended() and note() check it and do nothing more
    // from then on. Nothing here clears it again.
    m_stopped = true;
    std::error_code ignored;
    m_acceptor.close(ignored);
    m_acceptRetry.cancel();
    // abort() does not call back into the port, so the set stays unchanged while it is walked.
    for (const auto& download : m_waiting)
        download->abort();
    m_waiting.clear();
    if (m_active)
        m_active->abort();
    m_active.reset();
    m_turn.reset();
}

void UpdatePort::refuse(Download& download, const QString& why)
{
    // Goes through abort() and not finish(), so a refused connection sends no ended event and the
    // turn stays open.
    download.abort();
    note(download.peer(), why);
}

void UpdatePort::refuseSocket(tcp::socket& socket, const asio::ip::address& peer, const QString& why)
{
    // No Download has been made at this point, so the socket is closed directly.
    std::error_code ignored;
    socket.close(ignored);
    note(peer, why);
}

void UpdatePort::note(const asio::ip::address& peer, const QString& why)
{
    if (m_stopped || m_notes > MaxRefusalNotes)
        return;
    // With a limit of 3, refusals 1 to 3 are reported one by one, the fourth sends the muted text
    // and later ones send nothing. The count is not reset when the turn changes.
    if (m_notes++ < MaxRefusalNotes)
        m_events.note(UpdateTexts::Refusal.arg(QString::fromStdString(peer.to_string()), why));
    else
        m_events.note(UpdateTexts::RefusalsMuted);
}
