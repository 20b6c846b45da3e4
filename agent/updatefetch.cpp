#include "agent/updatefetch.h"

#include "agent/updatehead.h"

#include <asio/connect.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

namespace {
constexpr std::size_t ChunkBytes = 64 * 1024;
}

std::shared_ptr<UpdateFetch> UpdateFetch::start(asio::io_context& io, Request request, Done done)
{
    std::shared_ptr<UpdateFetch> fetch(new UpdateFetch(io, std::move(request), std::move(done)));
    fetch->connect();
    return fetch;
}

UpdateFetch::UpdateFetch(asio::io_context& io, Request request, Done done)
    : m_socket(io), m_timer(io), m_request(std::move(request)), m_done(std::move(done))
{}

UpdateFetch::~UpdateFetch()
{
    if (m_file) {
        std::fclose(m_file);
        std::error_code ignored;
        std::filesystem::remove(m_partPath, ignored);
    }
}

void UpdateFetch::cancel()
{
    m_done = nullptr;
    finish(false, {});
}

void UpdateFetch::armTimer()
{
    m_timer.expires_after(std::chrono::seconds(IdleSeconds));
    m_timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
        if (!ec && !self->m_finished)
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
    const UpdateHead head = parseUpdateHead(std::string_view(m_buffer).substr(0, headBytes - 4));
    if (!head.error.empty())
        return finish(false, head.error);
    if (m_request.size && *m_request.size != head.length)
        return finish(false, "Content-Length " + std::to_string(head.length) + " differs from the size " +
                                 std::to_string(*m_request.size) + " in the command");

    std::error_code ec;
    std::filesystem::create_directories(m_request.folder, ec);
    if (ec)
        return finish(false, "cannot create " + m_request.folder.string() + ": " + ec.message());
    m_finalPath = m_request.folder / std::filesystem::path(head.fileName) /* native bytes are UTF-8 here */;
    m_partPath = m_finalPath;
    m_partPath += ".part";
    m_file = std::fopen(m_partPath.c_str(), "wb");
    if (!m_file)
        return finish(false, "cannot write " + m_partPath.string());
    m_length = head.length;

    const std::size_t already = std::min<std::uint64_t>(m_buffer.size() - headBytes, m_length);
    store(m_buffer.data() + headBytes, already);
    m_buffer = std::string();
    if (!m_finished)
        readBody();
}

void UpdateFetch::store(const char* data, std::size_t size)
{
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size)
        return finish(false, "cannot write " + m_partPath.string());
    m_received += size;
    if (m_received < m_length)
        return;
    if (std::fclose(m_file) != 0) {
        m_file = nullptr;
        return finish(false, "cannot write " + m_partPath.string());
    }
    m_file = nullptr;
    std::error_code ec;
    std::filesystem::rename(m_partPath, m_finalPath, ec);
    if (ec)
        return finish(false, "cannot rename to " + m_finalPath.string() + ": " + ec.message());
    finish(true, "stored " + m_finalPath.string() + " (" + std::to_string(m_length) + " bytes)");
}

void UpdateFetch::readBody()
{
    if (m_finished)
        return;
    armTimer();
    m_chunk.resize(ChunkBytes);
    m_socket.async_read_some(
        asio::buffer(m_chunk), [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
            if (self->m_finished)
                return;
            const std::size_t wanted = std::min<std::uint64_t>(n, self->m_length - self->m_received);
            self->store(self->m_chunk.data(), wanted);
            if (self->m_finished)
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
    m_finished = true;
    std::error_code ignored;
    m_timer.cancel();
    m_socket.close(ignored);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
        std::filesystem::remove(m_partPath, ignored);
    }
    if (Done done = std::move(m_done))
        done(ok, text);
}
