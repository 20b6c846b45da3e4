#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st; // libcrypto's EVP_MD_CTX; its headers stay out of the agent's

using Sha256Bytes = std::array<std::uint8_t, 32>;

// SHA-256 of bytes that arrive piece by piece (an update's body as it is
// stored), on libcrypto's EVP interface: it uses the CPU's SHA instructions, so
// hashing keeps up with any transfer.
class StreamSha256 {
public:
    StreamSha256();
    ~StreamSha256();
    StreamSha256(const StreamSha256&) = delete;
    StreamSha256& operator=(const StreamSha256&) = delete;

    void add(const void* data, std::size_t size);
    // The digest of everything added; nullopt when libcrypto failed on the
    // way (out of memory). Call once.
    std::optional<Sha256Bytes> finish();

private:
    evp_md_ctx_st* m_ctx;
    bool m_failed = false;
};

// 64 lowercase hex digits.
std::string sha256Hex(const Sha256Bytes& digest);
// Exactly 64 hex digits, either case; nullopt otherwise.
std::optional<Sha256Bytes> parseSha256Hex(std::string_view text);
