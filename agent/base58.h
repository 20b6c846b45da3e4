#pragma once

#include "agent/hashes.h"

#include <string>
#include <string_view>

// Base58 encoding (the agent only writes addresses, it never reads them).
inline constexpr std::string_view Base58Alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Bitcoin's Base58: the bytes as one big number, a '1' per leading zero byte.
std::string base58(std::span<const std::uint8_t> bytes);
// Base58Check: version and payload followed by the first four bytes of their
// double SHA-256, in Bitcoin's Base58.
std::string base58Check(std::span<const std::uint8_t> versionAndPayload);
// Monero's block Base58: each 8-byte block as 11 characters, a shorter last
// block as fewer (5 bytes as 7).
std::string moneroBase58(std::span<const std::uint8_t> bytes);
