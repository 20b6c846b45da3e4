#pragma once

#include <array>
#include <cstdint>
#include <span>

// BLAKE-256, the SHA-3 finalist (14 rounds, 512-bit blocks, no salt; not
// BLAKE2). Decred's address checksum is built on it, and neither Qt nor any
// library at hand offers it. Plain C++ so that the simulated rig agent can
// compile the same file.
namespace Blake256 {

using Digest = std::array<std::uint8_t, 32>;

Digest hash(std::span<const std::uint8_t> data);

} // namespace Blake256
