#include "rigconfig/blake256.h"

#include <bit>
#include <cstddef>

// Written from the BLAKE submission to the SHA-3 competition (version 1.3,
// the "tweaked" BLAKE-256 of the final round).
namespace Blake256 {
namespace {

using Word = std::uint32_t;

// The initial value: SHA-256's.
constexpr std::array<Word, 8> InitialValue = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                              0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// The constants c0..c15: the first digits of pi.
constexpr std::array<Word, 16> Constants = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89,
    0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917};

// The permutations sigma_0..sigma_9; round r uses sigma_(r mod 10).
constexpr std::uint8_t Sigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

constexpr int Rounds = 14;
constexpr std::size_t BlockBytes = 64;

struct State {
    std::array<Word, 8> h = InitialValue;
};

// G_i on the words a, b, c, d of the 4x4 state, with the message words and
// constants that sigma_r picks for step i.
void g(std::array<Word, 16>& v, const std::array<Word, 16>& m, const std::uint8_t* sigma, int i, int a, int b,
       int c, int d)
{
    const int x = sigma[2 * i];
    const int y = sigma[2 * i + 1];
    v[a] = v[a] + v[b] + (m[x] ^ Constants[y]);
    v[d] = std::rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = std::rotr(v[b] ^ v[c], 12);
    v[a] = v[a] + v[b] + (m[y] ^ Constants[x]);
    v[d] = std::rotr(v[d] ^ v[a], 8);
    v[c] = v[c] + v[d];
    v[b] = std::rotr(v[b] ^ v[c], 7);
}

// One 64-byte block; `counter` is the number of message bits up to and
// including this block (0 for a block of padding only). The salt is zero.
void compress(State& state, const std::uint8_t* block, std::uint64_t counter)
{
    std::array<Word, 16> m{};
    for (int i = 0; i < 16; ++i)
        m[i] = Word(block[4 * i]) << 24 | Word(block[4 * i + 1]) << 16 | Word(block[4 * i + 2]) << 8 |
               Word(block[4 * i + 3]);
    const Word t0 = Word(counter);
    const Word t1 = Word(counter >> 32);
    std::array<Word, 16> v{};
    for (int i = 0; i < 8; ++i)
        v[i] = state.h[i];
    for (int i = 0; i < 4; ++i)
        v[8 + i] = Constants[i];
    v[12] = t0 ^ Constants[4];
    v[13] = t0 ^ Constants[5];
    v[14] = t1 ^ Constants[6];
    v[15] = t1 ^ Constants[7];
    for (int r = 0; r < Rounds; ++r) {
        const std::uint8_t* sigma = Sigma[r % 10];
        // Columns, then diagonals.
        g(v, m, sigma, 0, 0, 4, 8, 12);
        g(v, m, sigma, 1, 1, 5, 9, 13);
        g(v, m, sigma, 2, 2, 6, 10, 14);
        g(v, m, sigma, 3, 3, 7, 11, 15);
        g(v, m, sigma, 4, 0, 5, 10, 15);
        g(v, m, sigma, 5, 1, 6, 11, 12);
        g(v, m, sigma, 6, 2, 7, 8, 13);
        g(v, m, sigma, 7, 3, 4, 9, 14);
    }
    for (int i = 0; i < 8; ++i)
        state.h[i] ^= v[i] ^ v[i + 8];
}

} // namespace

Digest hash(std::span<const std::uint8_t> data)
{
    State state;
    const std::uint64_t bits = std::uint64_t(data.size()) * 8;
    std::size_t done = 0;
    for (; data.size() - done >= BlockBytes; done += BlockBytes)
        compress(state, data.data() + done, std::uint64_t(done + BlockBytes) * 8);

    // Padding: a 1 bit, zeros up to 447 bits mod 512, a 1 bit (BLAKE-256's
    // mark), then the message length in bits as 64 bits big-endian.
    const std::size_t rest = data.size() - done;
    std::array<std::uint8_t, 2 * BlockBytes> tail{};
    for (std::size_t i = 0; i < rest; ++i)
        tail[i] = data[done + i];
    tail[rest] = 0x80;
    const std::size_t tailBytes = rest + 1 + 8 <= BlockBytes ? BlockBytes : 2 * BlockBytes;
    tail[tailBytes - 9] |= 0x01;
    for (int i = 0; i < 8; ++i)
        tail[tailBytes - 1 - i] = std::uint8_t(bits >> (8 * i));

    // A block's counter leaves out the padding: a block of padding only
    // (after a message of whole blocks, or the second of two) counts zero.
    compress(state, tail.data(), rest == 0 ? 0 : bits);
    if (tailBytes == 2 * BlockBytes)
        compress(state, tail.data() + BlockBytes, 0);
    Digest out{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = std::uint8_t(state.h[i] >> (24 - 8 * j));
    return out;
}

} // namespace Blake256
