#pragma once

#include "agent/streamsha256.h"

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
// first, hashed on the way, and are renamed when complete and matching the
// command's SHA-256, so a broken or damaged transfer leaves nothing. Once the
// body is in, a result line on the same connection tells the monitor whether
// the file was stored.
class UpdateFetch : public std::enable_shared_from_this<UpdateFetch> {
public:
    struct Request {
        asio::ip::address address;
        std::uint16_t port = 4490;
        std::string hostHeader;
        std::string fileName;              // as the command named it, for the request line
        std::optional<std::uint64_t> size; // as the command gave it
        std::filesystem::path folder;
        std::optional<Sha256Bytes> sha256; // as the command gave it; a body that differs is not stored
        bool resultLine = true;            // off: close without a word, as agents before result lines
        bool damage = false;               // invert the body's middle byte on arrival (--update-damage)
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
    void store(char* data, std::size_t size);
    void readBody();
    void refuseBody(const std::string& text, const std::string& reason);
    void completeBody();
    void conclude(bool ok, const std::string& text, std::string resultLine);
    void armTimer();
    void removePart();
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
    StreamSha256 m_hash;
    // Why the body cannot be stored (for stderr, for the result line); the
    // rest of it is still read so that the refusal follows its last byte.
    std::string m_failure, m_failureReason;
    std::string m_resultLine;
    // Set once all N bytes are in: what done() will say after the result line.
    bool m_bodyDone = false, m_outcomeOk = false;
    std::string m_outcomeText;
    bool m_finished = false;
};
