/*
 * Turns bytes into Base58 text in two incompatible ways. base58 treats the input as one long
 * number, and base58Check appends a checksum before calling it; moneroBase58 works block by block,
 * so its output length depends on the input length alone.
 */
#include "agent/base58.h"

#include <algorithm>
#include <array>

std::string base58(std::span<const std::uint8_t> bytes)
{
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    // Base-58 digits, least significant first.
    std::vector<std::uint8_t> digits;
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        unsigned carry = bytes[i];
        for (std::uint8_t& digit : digits) {
            // Multiplies the number so far by 256 and adds the new byte. For bytes 1, 0 the digits
            // go from {1} to {24, 4}, since 256 = 4 * 58 + 24, and the text is "5R".
            carry += unsigned(digit) << 8;
            digit = std::uint8_t(carry % 58);
            carry /= 58;
        }
        while (carry != 0) {
            digits.push_back(std::uint8_t(carry % 58));
            carry /= 58;
        }
    }
    // Leading zero bytes add nothing to the number, so they are written separately; input of zeros
    // alone gives just this run.
    std::string text(zeros, Base58Alphabet[0]);
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        text += Base58Alphabet[*it];
    return text;
}

std::string base58Check(std::span<const std::uint8_t> versionAndPayload)
{
    Bytes full(versionAndPayload.begin(), versionAndPayload.end());
    const Bytes check = sha256(sha256(full));
    full.insert(full.end(), check.begin(), check.begin() + 4);
    return base58(full);
}

std::string moneroBase58(std::span<const std::uint8_t> bytes)
{
    // Characters of an encoded block by its byte count.
    constexpr std::array<int, 9> BlockChars = {0, 2, 3, 5, 6, 7, 9, 10, 11};
    std::string text;
    for (std::size_t start = 0; start < bytes.size(); start += 8) {
        const std::size_t size = std::min<std::size_t>(8, bytes.size() - start);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | bytes[start + i];
        // Starts as all '1', the zero digit, and is filled from the right, so small values keep
        // their full width.
        std::string block(static_cast<std::size_t>(BlockChars[size]), Base58Alphabet[0]);
        for (auto it = block.rbegin(); it != block.rend() && value != 0; ++it) {
            *it = Base58Alphabet[value % 58];
            value /= 58;
        }
        text += block;
    }
    return text;
}
