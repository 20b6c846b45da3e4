#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One download of an update from the monitor's update port: send a GET, read
// the CP936 head, then exactly Content-Length bytes into
// <folder>/<name from Content-Disposition>. The bytes go to "<name>.part"
// first and are renamed when complete, so a broken transfer leaves nothing.
class UpdateFetch : public std::enable_shared_from_this<UpdateFetch> {
public:
    struct Request {
        asio::ip::address address;
        std::uint16_t port = 4490;
        std::string hostHeader;
        std::string fileName;              // as the command named it, for the request line
        std::optional<std::uint64_t> size; // as the command gave it
        std::filesystem::path folder;
    };
    // ok, and the text for the result line.
    using Done = std::function<void(bool, const std::string&)>;

    static constexpr int IdleSeconds = 30;

    static std::shared_ptr<UpdateFetch> start(asio::io_context& io, Request request, Done done);
    // Stops without calling done.
    void cancel();
    ~UpdateFetch();

private:
    UpdateFetch(asio::io_context& io, Request request, Done done);
    void connect();
    void readHead();
    void takeHead(std::size_t headBytes);
    void store(const char* data, std::size_t size);
    void readBody();
    void armTimer();
    void finish(bool ok, const std::string& text);

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    Request m_request;
    Done m_done;
    std::string m_requestText;
    std::string m_buffer;
    std::vector<char> m_chunk;
    std::FILE* m_file = nullptr;
    std::filesystem::path m_partPath, m_finalPath;
    std::uint64_t m_length = 0, m_received = 0;
    bool m_finished = false;
};
