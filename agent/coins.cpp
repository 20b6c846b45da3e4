/*
 * Holds the fixed coin tables and derives wallet and pool addresses from them. walletFor picks a
 * format by coin name, fills the hash or key part with bytes generated from the seed, and adds the
 * checksum that format calls for. The pool functions turn a display name into a host address, or
 * pass on an address that was typed in. Nothing here changes after start-up, so equal arguments
 * give equal results.
 */
#include "agent/coins.h"

#include "agent/agenttexts.h"
#include "agent/base58.h"
#include "agent/hashes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

namespace t = agenttexts;

namespace {

const std::array<MainCoin, 6> MainCoinTable = {{
    {t::ZEC, false, 2800, 4800, 10, false, false, t::PoolsZEC, "zec", 3357},
    {t::BTG, false, 2800, 4800, 10, false, false, t::PoolsBTG, "btg", 3857},
    {t::ETH, true, 25000, 31000, 1000, true, false, t::PoolsETH, "eth", 8008},
    {t::ETC, true, 25000, 31000, 1000, true, false, t::PoolsETC, "etc", 8008},
    {t::ETP, true, 25000, 31000, 1000, false, false, t::PoolsETP, "etp", 8008},
    {t::XMR, false, 5000, 9000, 10, false, true, t::PoolsXMR, "xmr", 5555},
}};

// The two rows marked true are the coins for which walletFor has no address format and falls
// through to an account name.
const std::array<SecondCoin, 4> SecondCoinTable = {{
    {t::SC, t::DualPoolSC, 20, false},
    {t::DCR, t::DualPoolDCR, 20, false},
    {t::LBC, t::DualPoolLBC, 8, true},
    {t::PASC, t::DualPoolPASC, 15, true},
}};

constexpr std::string_view Hex = "0123456789abcdef";

// SplitMix64. The state is advanced through the reference, so repeated calls give a sequence;
// callers hold the seed by value and leave their own caller's seed untouched.
std::uint64_t mix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The alphabet must not be empty, as its size is the divisor.
std::string randomText(std::string_view prefix, std::string_view alphabet, int length, std::uint64_t seed)
{
    std::string text(prefix);
    for (int i = 0; i < length; ++i)
        text += alphabet[mix(seed) % alphabet.size()];
    return text;
}

// `count` bytes derived from seed, after the given leading bytes.
Bytes randomBytes(std::initializer_list<std::uint8_t> leading, std::size_t count, std::uint64_t seed)
{
    Bytes bytes(leading);
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // One generated word serves eight bytes, lowest byte first. A 20-byte hash draws three
        // words and uses half of the third.
        if (i % 8 == 0)
            word = mix(seed);
        bytes.push_back(std::uint8_t(word >> (8 * (i % 8))));
    }
    return bytes;
}

std::string lowerHex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += Hex[byte >> 4];
        text += Hex[byte & 0x0F];
    }
    return text;
}

// EIP-55: a hex letter is upper case where the Keccak-256 of the lower-case
// hex text has a nibble of 8 or more.
std::string eip55(std::span<const std::uint8_t> address)
{
    std::string digits = lowerHex(address);
    // The hash is taken over the ASCII hex characters, without "0x", not over the 20 raw address
    // bytes.
    const Bytes text(digits.begin(), digits.end());
    const Bytes hash = keccak256(text);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Character i is matched with nibble i of the hash: even positions take the high half of a
        // byte, odd ones the low half. Forty characters use the first 20 hash bytes.
        const int nibble = i % 2 == 0 ? hash[i / 2] >> 4 : hash[i / 2] & 0x0F;
        if (digits[i] >= 'a' && nibble >= 8)
            digits[i] = char(digits[i] - 'a' + 'A');
    }
    return "0x" + digits;
}

// Monero: network byte, public spend and view keys, first four bytes of the
// Keccak-256 of those 65.
std::string moneroAddress(std::uint8_t network, std::uint64_t seed)
{
    // 1 + 64 bytes plus the checksum make 69, which is eight full blocks and one of five: 8 * 11 +
    // 7 = 95 characters.
    Bytes bytes = randomBytes({network}, 64, seed);
    const Bytes hash = keccak256(bytes);
    bytes.insert(bytes.end(), hash.begin(), hash.begin() + 4);
    return moneroBase58(bytes);
}

// Sia: a 32-byte unlock hash and the first six bytes of its BLAKE2b-256.
std::string siaAddress(std::uint64_t seed)
{
    // 32 + 6 bytes give 76 hex characters.
    Bytes bytes = randomBytes({}, 32, seed);
    const Bytes hash = blake2b256(bytes);
    bytes.insert(bytes.end(), hash.begin(), hash.begin() + 6);
    return lowerHex(bytes);
}

// Decred P2PKH ("Ds"): the prefix 07 3F, a 20-byte hash and the first four
// bytes of BLAKE-256 applied twice to the 22 before, in Bitcoin's Base58.
std::string decredAddress(std::uint64_t seed)
{
    Bytes bytes = randomBytes({0x07, 0x3F}, 20, seed);
    // base58Check can't be used here because it would append a SHA-256 checksum.
    const Bytes hash = blake256(blake256(bytes));
    bytes.insert(bytes.end(), hash.begin(), hash.begin() + 4);
    return base58(bytes);
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

std::string withScheme(std::string_view address)
{
    return address.find("://") == std::string_view::npos ? "stratum+tcp://" + std::string(address)
                                                         : std::string(address);
}

} // namespace

std::span<const MainCoin> mainCoins()
{
    return MainCoinTable;
}
std::span<const SecondCoin> secondCoins()
{
    return SecondCoinTable;
}

const MainCoin* findMainCoin(std::string_view name)
{
    // The comparison is case-sensitive, so "eth" is not found. The pointer returned refers to the
    // static table and stays valid.
    for (const MainCoin& coin : MainCoinTable)
        if (coin.name == name)
            return &coin;
    return nullptr;
}

const SecondCoin* findSecondCoin(std::string_view name)
{
    for (const SecondCoin& coin : SecondCoinTable)
        if (coin.name == name)
            return &coin;
    return nullptr;
}

std::string walletFor(std::string_view coin, std::uint64_t seed)
{
    if (coin == t::ETH || coin == t::ETC)
        return eip55(randomBytes({}, 20, seed));
    if (coin == t::ETP) // Base58Check, version 50 ("M")
        return base58Check(randomBytes({50}, 20, seed));
    if (coin == t::ZEC) // transparent P2PKH, "t1"
        return base58Check(randomBytes({0x1C, 0xB8}, 20, seed));
    if (coin == t::BTG) // P2PKH, version 38 ("G")
        return base58Check(randomBytes({38}, 20, seed));
    if (coin == t::XMR) // a standard address, network byte 18 ("4")
        return moneroAddress(18, seed);
    if (coin == t::SC)
        return siaAddress(seed);
    if (coin == t::DCR)
        return decredAddress(seed);
    return randomText("farm", "0123456789", 4, seed); // cc pool account
}

std::string poolAddress(const MainCoin& coin, std::string_view poolName, std::string_view node)
{
    // A node address takes precedence over the pool name, whatever that name is.
    if (!node.empty())
        return withScheme(node);
    const auto it = std::find(coin.pools.begin(), coin.pools.end(), poolName);
    if (it == coin.pools.end() && !poolName.empty()) // an own pool address
        return withScheme(poolName);
    // Only an empty pool name gets here without a match, and it falls back to the first pool. The
    // third ETH pool has index 2 and so gets the host name "eth3".
    const auto index = it == coin.pools.end() ? 0 : it - coin.pools.begin();
    return withScheme(std::string(coin.poolHost) + std::to_string(index + 1) +
                      ".pool.example:" + std::to_string(coin.poolPort));
}

std::string dualPoolAddress(std::string_view poolName)
{
    for (const SecondCoin& coin : SecondCoinTable)
        if (coin.pool == poolName)
            return withScheme(lowerAscii(coin.name) + ".pool.example:3333");
    // No pool name gives an empty address, unlike poolAddress, which falls back to a default.
    return poolName.empty() ? std::string() : withScheme(poolName);
}
