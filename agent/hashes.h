#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The hashes behind wallet checksums. Qt Core's QCryptographicHash does the
// work (this is the only file of the agent that includes Qt), except for
// BLAKE-256, which Qt lacks: that is the monitor's own file, compiled in.
using Bytes = std::vector<std::uint8_t>;

Bytes sha256(std::span<const std::uint8_t> data);
Bytes keccak256(std::span<const std::uint8_t> data); // Keccak (Ethereum, Monero), not SHA3-256
Bytes blake2b256(std::span<const std::uint8_t> data);
Bytes blake256(std::span<const std::uint8_t> data); // the original BLAKE (Decred), not BLAKE2
