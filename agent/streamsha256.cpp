/*
 * Wraps one libcrypto digest context for hashing a stream, and turns digests into hex text and
 * back. A failure at any step sets m_failed, which makes later add() calls do nothing and finish()
 * return nullopt, so callers need to check just once, at the end.
 */
#include "agent/streamsha256.h"

#include <openssl/evp.h>

StreamSha256::StreamSha256() : m_ctx(EVP_MD_CTX_new())
{
    m_failed = !m_ctx || EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1;
}

StreamSha256::~StreamSha256()
{
    EVP_MD_CTX_free(m_ctx);
}

void StreamSha256::add(const void* data, std::size_t size)
{
    if (!m_failed && size > 0 && EVP_DigestUpdate(m_ctx, data, size) != 1)
        m_failed = true;
}

std::optional<Sha256Bytes> StreamSha256::finish()
{
    Sha256Bytes digest{};
    unsigned int length = 0;
    // The tests run left to right, so a context that failed earlier never reaches
    // EVP_DigestFinal_ex.
    if (m_failed || EVP_DigestFinal_ex(m_ctx, digest.data(), &length) != 1 || length != digest.size()) {
        m_failed = true;
        return std::nullopt;
    }
    m_failed = true; // the context is spent
    return digest;
}

std::string sha256Hex(const Sha256Bytes& digest)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        text += Hex[byte >> 4];
        text += Hex[byte & 0xf];
    }
    return text;
}

std::optional<Sha256Bytes> parseSha256Hex(std::string_view text)
{
    Sha256Bytes digest{};
    if (text.size() != digest.size() * 2)
        return std::nullopt;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // Two characters make one byte: "7f" gives 7 and 15, and 7 << 4 | 15 is 127. A -1 from
        // either one refuses the whole text.
        const int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = std::uint8_t(high << 4 | low);
    }
    return digest;
}
