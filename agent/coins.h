#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the simulator knows of each coin: its unit, a plausible per-GPU rate,
// its pools and how its addresses look.
struct MainCoin {
    std::string_view name;
    bool megaHash;        // Mh/s (ETH family) or H/s (Equihash, CryptoNight)
    int minRate, maxRate; // per GPU, in display units times `scale`
    int scale;            // 1000 for Mh/s (three decimals), 10 for H/s (one decimal)
    bool dualCapable;     // ETH and ETC mine a second coin
    bool amdOnly;         // XMR never runs on an NVIDIA rig
    std::span<const std::string_view> pools;
    std::string_view poolHost; // for the address of the pool in use
    int poolPort;
};

struct SecondCoin {
    std::string_view name;
    std::string_view pool;
    int rateFactor; // second-coin Mh/s per main-coin Mh/s
    bool account;   // a cc pool: the dual wallet holds an account name
};

// Main coins in a fixed order; find gives nullptr for an unknown name.
std::span<const MainCoin> mainCoins();
const MainCoin* findMainCoin(std::string_view name);
std::span<const SecondCoin> secondCoins();
const SecondCoin* findSecondCoin(std::string_view name);

// A wallet address of the coin (or a cc account name), derived from seed: same
// seed, same address. Checksums are real, so it passes the monitor's wallet checks.
std::string walletFor(std::string_view coin, std::uint64_t seed);
// The address of the pool in use for a pool display name; an own address is
// kept as typed (given a scheme when it has none).
std::string poolAddress(const MainCoin& coin, std::string_view poolName, std::string_view node);
std::string dualPoolAddress(std::string_view poolName);
