/*
 * Decodes Base58 text in two ways that share one alphabet and digit table. decodeBitcoin() treats
 * the whole text as a single big number, while decodeMonero() cuts it into blocks that
 * decodeBlock() converts one by one through a 64-bit value. Both return nullopt on bad input and
 * never a partial result.
 */
#include "rigconfig/base58.h"

#include <array>
#include <cstdint>

namespace Base58 {
namespace {

constexpr char Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// A character's digit value, -1 when it is not in the alphabet.
constexpr std::array<std::int8_t, 128> digitTable()
{
    std::array<std::int8_t, 128> table{};
    for (auto& entry : table)
        entry = -1;
    // Stops at 58 to leave out the string's closing NUL.
    for (int i = 0; i < 58; ++i)
        table[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr std::array<std::int8_t, 128> Digits = digitTable();

int digitOf(QChar c)
{
    const char16_t u = c.unicode();
    // The range check comes first because a QChar can lie far beyond the 128 entries.
    return u < Digits.size() ? Digits[u] : -1;
}

// Monero: characters of an encoded block by its byte count 0..8; -1 for a
// character count no block has.
constexpr int FullBlockBytes = 8;
constexpr int FullBlockChars = 11;
// Each entry is the fewest characters whose values cover that many bytes. Three bytes need 5, as
// 58^4 is 11316496, less than 2^24 = 16777216; so no block has 4.
constexpr std::array<int, 9> EncodedBlockChars = {0, 2, 3, 5, 6, 7, 9, 10, 11};

int bytesOfBlockChars(qsizetype chars)
{
    for (int bytes = 0; bytes <= FullBlockBytes; ++bytes)
        if (EncodedBlockChars[bytes] == chars)
            return bytes;
    return -1;
}

// One Monero block: its value must fit in `bytes` bytes (big-endian out).
bool decodeBlock(QStringView block, int bytes, QByteArray& out)
{
    std::uint64_t value = 0;
    for (const QChar c : block) {
        const int digit = digitOf(c);
        if (digit < 0)
            return false;
        // value * 58 + digit must stay within 64 bits.
        if (value > (UINT64_MAX - std::uint64_t(digit)) / 58)
            return false;
        value = value * 58 + std::uint64_t(digit);
    }
    // Full blocks skip this test, since shifting a 64-bit value by 64 is undefined; the overflow
    // check above already bounds them. For one byte, "5Q" is 4 * 58 + 23 = 255 and passes, while
    // "5R" is 256 and is refused.
    if (bytes < FullBlockBytes && value >> (8 * bytes) != 0)
        return false;
    // Writes exactly `bytes` bytes, leading zeros included, so that the following block starts at
    // its right place.
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return true;
}

} // namespace

std::optional<QByteArray> decodeBitcoin(QStringView text)
{
    if (text.isEmpty() || text.size() > MaxDecodeLength)
        return std::nullopt;
    // Leading '1's are counted apart because a zero digit adds nothing to the number and would be
    // lost.
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == u'1')
        ++zeros;
    // The number, little-endian in base 256; 58^128 needs fewer than 94 bytes.
    std::array<std::uint8_t, MaxDecodeLength> number{};
    qsizetype used = 0;
    for (qsizetype i = zeros; i < text.size(); ++i) {
        const int digit = digitOf(text[i]);
        if (digit < 0)
            return std::nullopt;
        // Multiplies the number by 58 and adds the digit. For "5R", 4 is stored first, then 4 * 58
        // + 24 = 256 leaves byte 0 and carry 1, giving the bytes 01 00 in the output.
        unsigned carry = unsigned(digit);
        for (qsizetype j = 0; j < used; ++j) {
            carry += unsigned(number[j]) * 58;
            number[j] = std::uint8_t(carry & 0xFF);
            carry >>= 8;
        }
        // The carry stays below 58, so a digit lengthens the number by one byte at most.
        while (carry != 0) {
            number[used++] = std::uint8_t(carry & 0xFF);
            carry >>= 8;
        }
    }
    QByteArray out(zeros, '\0');
    out.reserve(zeros + used);
    // The number is stored lowest byte first, so it is read backwards. A text of '1's only has
    // used == 0 and gives just its zero bytes.
    for (qsizetype j = used - 1; j >= 0; --j)
        out.append(char(number[j]));
    return out;
}

std::optional<QByteArray> decodeMonero(QStringView text)
{
    if (text.isEmpty() || text.size() > MaxDecodeLength)
        return std::nullopt;
    const qsizetype fullBlocks = text.size() / FullBlockChars;
    const qsizetype lastChars = text.size() % FullBlockChars;
    // 95 characters are 8 full blocks and 7 more, which hold 5 bytes: 69 in all. No remainder
    // gives 0 bytes, which is valid.
    const int lastBytes = bytesOfBlockChars(lastChars);
    if (lastBytes < 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(fullBlocks * FullBlockBytes + lastBytes);
    for (qsizetype b = 0; b < fullBlocks; ++b)
        if (!decodeBlock(text.sliced(b * FullBlockChars, FullBlockChars), FullBlockBytes, out))
            return std::nullopt;
    if (lastChars > 0 && !decodeBlock(text.sliced(fullBlocks * FullBlockChars), lastBytes, out))
        return std::nullopt;
    return out;
}

} // namespace Base58
