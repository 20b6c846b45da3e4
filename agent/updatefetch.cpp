/*
 * Runs one download as a chain of asio callbacks: connect, send the GET, read the head, then pass
 * the body piece by piece through store() until Content-Length bytes are counted. completeBody()
 * settles the outcome and conclude() reports it to the server before finish() calls the owner
 * back. The handlers hold a shared_ptr, so the object lives while an operation is pending, and
 * they test m_finished before acting because finish() can come while others are still queued. The
 * members have no lock, so handlers must run one at a time.
 */
#include "agent/updatefetch.h"

#include "agent/updatehead.h"
#include "agent/wireitems.h"

#include <asio/connect.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include <cerrno>
#include <system_error>

namespace {
constexpr std::size_t ChunkBytes = 64 * 1024;

std::string storedLine(const std::string& hex)
{
    return "%result:stored!%sha256:" + hex + "!\n";
}

std::string refusedLine(const std::string& reason)
{
    return "%result:refused!%reason:" + itemValue(reason) + "!\n";
}

std::string errnoText(int error)
{
    return std::generic_category().message(error);
}
} // namespace

std::shared_ptr<UpdateFetch> UpdateFetch::start(asio::io_context& io, Request request, Done done)
{
    // The constructor is private, so make_shared cannot reach it. connect() has to wait until the
    // shared_ptr exists, because it calls shared_from_this().
    std::shared_ptr<UpdateFetch> fetch(new UpdateFetch(io, std::move(request), std::move(done)));
    fetch->connect();
    return fetch;
}

UpdateFetch::UpdateFetch(asio::io_context& io, Request request, Done done)
    : m_socket(io), m_timer(io), m_request(std::move(request)), m_done(std::move(done))
{}

UpdateFetch::~UpdateFetch()
{
    // Covers an object destroyed before finish() ran, for example when the io_context drops its
    // pending handlers.
    removePart();
}

void UpdateFetch::removePart()
{
    // An open m_file is the sign that a partial file exists. completeBody() clears it after
    // closing, so a later finish() leaves the renamed file alone.
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    std::error_code ignored;
    std::filesystem::remove(m_partPath, ignored);
}

void UpdateFetch::cancel()
{
    // Cleared first, so that finish() tears everything down but finds no callback to call.
    m_done = nullptr;
    finish(false, {});
}

void UpdateFetch::armTimer()
{
    // Setting a new expiry cancels a wait still pending; its handler then gets an error and
    // returns. One timer thus serves each stage in turn.
    m_timer.expires_after(std::chrono::seconds(IdleSeconds));
    m_timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
        if (ec || self->m_finished)
            return;
        // The file's fate is already settled here, so a timeout keeps m_outcomeOk and just adds to
        // the text.
        if (self->m_bodyDone)
            return self->finish(self->m_outcomeOk,
                                self->m_outcomeText + "; the update server did not take the result line in " +
                                    std::to_string(IdleSeconds) + " s");
        self->finish(false, "no data from the update server for " + std::to_string(IdleSeconds) + " s");
    });
}

void UpdateFetch::connect()
{
    armTimer();
    const asio::ip::tcp::endpoint endpoint(m_request.address, m_request.port);
    m_socket.async_connect(endpoint, [self = shared_from_this()](const std::error_code& ec) {
        if (self->m_finished)
            return;
        if (ec)
            return self->finish(false, "cannot connect to the update server: " + ec.message());
        // Kept in a member because async_write refers to these bytes until its handler runs.
        self->m_requestText = "GET " + requestTarget(self->m_request.fileName) +
                              " HTTP/1.1\r\nHost: " + self->m_request.hostHeader + "\r\n\r\n";
        asio::async_write(self->m_socket, asio::buffer(self->m_requestText),
                          [self](const std::error_code& ec, std::size_t) {
                              if (self->m_finished)
                                  return;
                              if (ec)
                                  return self->finish(false, "cannot send the request: " + ec.message());
                              self->readHead();
                          });
    });
}

void UpdateFetch::readHead()
{
    armTimer();
    // Room for the head and its closing empty line, and not a byte more.
    asio::async_read_until(m_socket, asio::dynamic_buffer(m_buffer, MaxUpdateHeadBytes + 4), "\r\n\r\n",
                           [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                               if (self->m_finished)
                                   return;
                               // async_read_until reports not_found when the buffer reaches its
                               // limit without the closing empty line.
                               if (ec == asio::error::not_found)
                                   return self->finish(false, "head over 16 KiB");
                               if (ec)
                                   return self->finish(false,
                                                       "connection ended in the head: " + ec.message());
                               self->takeHead(n);
                           });
}

void UpdateFetch::takeHead(std::size_t headBytes)
{
    // headBytes counts the closing "\r\n\r\n", which the parser does not want. Anything after it
    // in m_buffer is already body.
    const UpdateHead head = parseUpdateHead(std::string_view(m_buffer).substr(0, headBytes - 4));
    if (!head.error.empty())
        return finish(false, head.error);
    if (m_request.size && *m_request.size != head.length)
        return finish(false, "Content-Length " + std::to_string(head.length) + " differs from the size " +
                                 std::to_string(*m_request.size) + " in the command");

    m_length = head.length;
    // The name has been through isSafeFileName in parseUpdateHead. That matters here, since
    // joining an absolute path would replace the folder.
    m_finalPath = m_request.folder / std::filesystem::path(head.fileName) /* native bytes are UTF-8 here */;
    m_partPath = m_finalPath;
    m_partPath += ".part";
    std::error_code ec;
    std::filesystem::create_directories(m_request.folder, ec);
    if (ec) {
        refuseBody("cannot create " + m_request.folder.string() + ": " + ec.message(),
                   "cannot create the folder: " + ec.message());
    } else if (m_file = std::fopen(m_partPath.c_str(), "wb"); !m_file) {
        // errno is copied at once, because building the message strings may overwrite it.
        const int error = errno;
        refuseBody("cannot write " + m_partPath.string() + ": " + errnoText(error),
                   "cannot write: " + errnoText(error));
    }
    // refuseBody() finishes at once when no result line is wanted. Otherwise the flow goes on with
    // m_failure set and no file, to read the body out.
    if (m_finished)
        return;

    // With 300 bytes buffered, a 180-byte head and a length of 1000, 120 body bytes are already
    // here. Bytes beyond the length are dropped.
    const std::size_t already = std::min<std::uint64_t>(m_buffer.size() - headBytes, m_length);
    // Called even with nothing to store: for a length of 0 this call is what completes the body.
    store(m_buffer.data() + headBytes, already);
    m_buffer = std::string();
    if (!m_finished && !m_bodyDone)
        readBody();
}

void UpdateFetch::refuseBody(const std::string& text, const std::string& reason)
{
    removePart();
    if (!m_request.resultLine)
        return finish(false, text);
    // The first failure is the one reported.
    if (m_failure.empty()) {
        m_failure = text;
        m_failureReason = reason;
    }
}

void UpdateFetch::store(char* data, std::size_t size)
{
    if (m_request.damage) {
        const std::uint64_t middle = m_length / 2;
        // For a length of 1000 the middle is 500; with 400 received, a 200-byte piece has
        // data[100] inverted. Testing middle >= m_received first keeps the unsigned subtraction
        // from wrapping. This happens before hashing, so the digest shows the damage.
        if (middle >= m_received && middle - m_received < size)
            data[middle - m_received] = char(~data[middle - m_received]);
    }
    // After a failure m_file is null, so the bytes are counted but neither hashed nor written.
    if (m_failure.empty()) {
        m_hash.add(data, size);
        if (size > 0 && std::fwrite(data, 1, size, m_file) != size) {
            const int error = errno;
            refuseBody("cannot write " + m_partPath.string() + ": " + errnoText(error),
                       "cannot write: " + errnoText(error));
            if (m_finished)
                return;
        }
    }
    m_received += size;
    // Both callers clip size to what is still due, so the count meets m_length exactly and cannot
    // jump past it.
    if (m_received == m_length)
        completeBody();
}

void UpdateFetch::completeBody()
{
    m_bodyDone = true;
    if (!m_failure.empty())
        return conclude(false, m_failure, refusedLine(m_failureReason));
    // fclose writes out what stdio still buffers, so a full disk may show up only here. The
    // pointer is dropped even on failure, as the stream cannot be used again.
    const bool closed = std::fclose(m_file) == 0;
    const int error = errno;
    m_file = nullptr;
    const std::optional<Sha256Bytes> digest = m_hash.finish();
    // From here on a file that is not stored must not stay behind as .part.
    std::error_code ec;
    if (!closed) {
        std::filesystem::remove(m_partPath, ec);
        return conclude(false, "cannot write " + m_partPath.string() + ": " + errnoText(error),
                        refusedLine("cannot write: " + errnoText(error)));
    }
    if (!digest) {
        std::filesystem::remove(m_partPath, ec);
        return conclude(false, "cannot compute the sha256 of " + m_partPath.string(),
                        refusedLine("cannot compute the sha256"));
    }
    const std::string hex = sha256Hex(*digest);
    // Compared before the rename, so a mismatch never touches a file already under the final name.
    // Without a hash in the command this test is skipped.
    if (m_request.sha256 && *m_request.sha256 != *digest) {
        std::filesystem::remove(m_partPath, ec);
        return conclude(false,
                        "sha256 mismatch: " + m_finalPath.filename().string() + " arrived as " + hex +
                            ", the command gave " + sha256Hex(*m_request.sha256) + "; nothing stored",
                        refusedLine("sha256 mismatch"));
    }
    std::filesystem::rename(m_partPath, m_finalPath, ec);
    if (ec) {
        // The message is taken before remove() reuses ec.
        const std::string why = ec.message();
        std::filesystem::remove(m_partPath, ec);
        return conclude(false, "cannot rename to " + m_finalPath.string() + ": " + why,
                        refusedLine("cannot rename: " + why));
    }
    conclude(true,
             "stored " + m_finalPath.string() + " (" + std::to_string(m_length) + " bytes, sha256 " + hex +
                 ")",
             storedLine(hex));
}

void UpdateFetch::conclude(bool ok, const std::string& text, std::string resultLine)
{
    if (!m_request.resultLine)
        return finish(ok, text);
    m_outcomeOk = ok;
    m_outcomeText = text;
    m_resultLine = std::move(resultLine);
    // The idle timer bounds the write too: a monitor that reads nothing more
    // cannot hold the download open.
    armTimer();
    asio::async_write(m_socket, asio::buffer(m_resultLine),
                      [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                          if (self->m_finished)
                              return;
                          // A result line that cannot be sent changes the text, not ok: the file
                          // stays stored or refused as it was.
                          if (ec)
                              return self->finish(self->m_outcomeOk,
                                                  self->m_outcomeText +
                                                      "; the result line was not sent: " + ec.message());
                          self->finish(self->m_outcomeOk, self->m_outcomeText);
                      });
}

void UpdateFetch::readBody()
{
    if (m_finished)
        return;
    // Armed anew for each read, so the limit is on silence and not on the whole transfer.
    armTimer();
    m_chunk.resize(ChunkBytes);
    m_socket.async_read_some(
        asio::buffer(m_chunk), [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
            if (self->m_finished)
                return;
            // With 960 of 1000 bytes received, a read of 100 counts as 40.
            const std::size_t wanted = std::min<std::uint64_t>(n, self->m_length - self->m_received);
            self->store(self->m_chunk.data(), wanted);
            if (self->m_finished || self->m_bodyDone)
                return;
            if (ec)
                return self->finish(false, "connection ended after " + std::to_string(self->m_received) +
                                               " of " + std::to_string(self->m_length) + " bytes");
            self->readBody();
        });
}

void UpdateFetch::finish(bool ok, const std::string& text)
{
    if (m_finished)
        return;
    // Set before the cancel and close below, whose aborted handlers will look at it.
    m_finished = true;
    std::error_code ignored;
    m_timer.cancel();
    m_socket.close(ignored);
    removePart();
    // Empty after cancel(); otherwise m_finished limits it to one call.
    if (Done done = std::move(m_done))
        done(ok, text);
}
