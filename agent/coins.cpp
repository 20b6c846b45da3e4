#include "agent/coins.h"

#include "agent/agenttexts.h"

#include <algorithm>
#include <array>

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

const std::array<SecondCoin, 4> SecondCoinTable = {{
    {t::SC, t::DualPoolSC, 20, false},
    {t::DCR, t::DualPoolDCR, 20, false},
    {t::LBC, t::DualPoolLBC, 8, true},
    {t::PASC, t::DualPoolPASC, 15, true},
}};

constexpr std::string_view Base58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr std::string_view Hex = "0123456789abcdef";

std::uint64_t mix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string randomText(std::string_view prefix, std::string_view alphabet, int length, std::uint64_t seed)
{
    std::string text(prefix);
    for (int i = 0; i < length; ++i)
        text += alphabet[mix(seed) % alphabet.size()];
    return text;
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
        return randomText("0x", Hex, 40, seed);
    if (coin == t::ETP)
        return randomText("M", Base58, 33, seed);
    if (coin == t::ZEC)
        return randomText("t1", Base58, 33, seed);
    if (coin == t::BTG)
        return randomText("G", Base58, 33, seed);
    if (coin == t::XMR)
        return randomText("4", Base58, 94, seed);
    if (coin == t::SC)
        return randomText("", Hex, 76, seed);
    if (coin == t::DCR)
        return randomText("Ds", Base58, 33, seed);
    return randomText("farm", "0123456789", 4, seed); // cc pool account
}

std::string poolAddress(const MainCoin& coin, std::string_view poolName, std::string_view node)
{
    if (!node.empty())
        return withScheme(node);
    const auto it = std::find(coin.pools.begin(), coin.pools.end(), poolName);
    if (it == coin.pools.end() && !poolName.empty()) // an own pool address
        return withScheme(poolName);
    const auto index = it == coin.pools.end() ? 0 : it - coin.pools.begin();
    return withScheme(std::string(coin.poolHost) + std::to_string(index + 1) +
                      ".pool.example:" + std::to_string(coin.poolPort));
}

std::string dualPoolAddress(std::string_view poolName)
{
    for (const SecondCoin& coin : SecondCoinTable)
        if (coin.pool == poolName)
            return withScheme(lowerAscii(coin.name) + ".pool.example:3333");
    return poolName.empty() ? std::string() : withScheme(poolName);
}
