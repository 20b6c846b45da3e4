/*
 * Compile-time text constants, inline so that several source files can include them and still
 * share one object each. Some are fragments to be joined around a value, some are whole words or
 * names, and some are arrays in which the position of an entry matters. The coin tables in
 * coins.cpp are built from the coin names and pool arrays, so editing a pool's text or moving it
 * changes what poolAddress and dualPoolAddress return.
 */
#pragma once

#include <array>
#include <string_view>

// The wire vocabulary the agent speaks: tag names, state codes, record keys and
// the display names of pools and presets. Each text lives here once.
namespace agenttexts {

// Status line tags.
inline constexpr std::string_view TagMiner = "<矿工:";
// The Chinese texts take several bytes per character, so size() of such a tag counts bytes, not
// the characters seen on screen.
inline constexpr std::string_view TagSpeed = "<总算力:";
inline constexpr std::string_view TagShares = "<Shares:";
inline constexpr std::string_view TagRejected = "<Rejected:";
inline constexpr std::string_view TagRunTime = "<运行时间:";
inline constexpr std::string_view TagDelay = "<矿池延时:";
inline constexpr std::string_view TagGpu = "<GPU:";
inline constexpr std::string_view TagCoin = "<币种:";
inline constexpr std::string_view TagCard = "<KH:";
inline constexpr std::string_view TagCode = "<code:";
// The brace opened here is closed by IdentityEnd, and "!" and "%" act as marks in between.
// isSafeNamePrefix keeps these characters out of miner names.
inline constexpr std::string_view IdentityPcid = "{%pcid:";
inline constexpr std::string_view IdentityVersion = "!%version:";
inline constexpr std::string_view IdentityEnd = "!}";

// Running time: whole hours and minutes, "2小时15分".
inline constexpr std::string_view Hours = "小时";
inline constexpr std::string_view Minutes = "分";

// Per-GPU text pieces.
inline constexpr std::string_view Gpu = "GPU";
inline constexpr std::string_view Celsius = "℃";
inline constexpr std::string_view FanOpen = "（";
inline constexpr std::string_view FanClose = "）";
// A full-width colon, a different character from the ASCII ":" that ends the tags; the fan
// brackets are full-width too. Swapping in the ASCII look-alike changes the bytes sent.
inline constexpr std::string_view HashColon = "：";
inline constexpr std::string_view HashComma = ",";
inline constexpr std::string_view UnitHs = "H/s";
inline constexpr std::string_view UnitMhs = "Mh/s";

// State code words (empty while mining).
inline constexpr std::string_view CodeStarting = "zzqd";
inline constexpr std::string_view CodeWaitingStart = "ddqd";
inline constexpr std::string_view CodeStopped = "yjtzwk";

inline constexpr std::string_view AgentVersion = "3.2.1";
inline constexpr std::string_view SwitchOn = "1";
inline constexpr std::string_view SwitchOff = "0";

// Configuration record keys, in the order the record is sent.
enum ConfigKey {
    // Numbering starts at 0 and has no gaps, so a key doubles as its index into ConfigKeys:
    // KeyDdig is 4 and ConfigKeys[4] is "ddig".
    KeyMiner,
    KeyWallet,
    KeyMpool,
    KeyMnode,
    KeyDdig,
    KeyWeight,
    KeyDcoin,
    KeyDpool,
    KeyDwallet,
    KeyTspeed,
    KeyStrength,
    KeyStartup,
    KeyAutoopen,
    KeySenior,
    KeyMinspeed,
    KeyPool,   // in use; reported, never taken
    KeyDdpool, // in use; reported, never taken
    ConfigKeyCount
};
// Must follow ConfigKey entry by entry. A surplus text fails to compile, but a missing one only
// leaves the last entry empty. Upper and lower case are mixed on purpose of the wire format:
// "Strength" and "Autoopen" keep their capitals.
inline constexpr std::array<std::string_view, ConfigKeyCount> ConfigKeys = {
    "miner",  "wallet",   "mpool",   "mnode",    "ddig",   "weight",   "dcoin", "dpool", "dwallet",
    "tspeed", "Strength", "startup", "Autoopen", "senior", "minspeed", "pool",  "ddpool"};

// Coin switch payload keys.
inline constexpr std::string_view SwitchCoin = "coin";
inline constexpr std::string_view SwitchPool = "pool";

// Coins.
inline constexpr std::string_view ZEC = "ZEC";
// ZECA and ZECN have no row in the main coin table, so findMainCoin gives nullptr for them.
inline constexpr std::string_view ZECA = "ZECA";
inline constexpr std::string_view ZECN = "ZECN";
inline constexpr std::string_view BTG = "BTG";
inline constexpr std::string_view ETH = "ETH";
inline constexpr std::string_view ETC = "ETC";
inline constexpr std::string_view ETP = "ETP";
inline constexpr std::string_view XMR = "XMR";
inline constexpr std::string_view SC = "SC";
inline constexpr std::string_view DCR = "DCR";
inline constexpr std::string_view LBC = "LBC";
inline constexpr std::string_view PASC = "PASC";

// Pools offered per coin (display names).
inline constexpr std::array<std::string_view, 6> PoolsZEC = {"ZEC星火新地址", "ZEC星火旧地址", "ZEC鱼池-cn",
                                                             "ZECD池-cn",     "ZEC蚂蚁-cn",    "ZECUUPOOL"};
// Order counts: poolAddress numbers the host by position, so the third entry gets host number 3.
// Append new pools at the end and raise the array size with them.
inline constexpr std::array<std::string_view, 8> PoolsBTG = {
    "BTG官方-eu",    "BTG官方-asia",   "BTGbtgmine-eu", "BTGbtgmine-asia",
    "BTGbtgmine-us", "BTGminingspeed", "BTGUUPOOL",     "BTGVVPOOL"};
inline constexpr std::array<std::string_view, 6> PoolsETH = {"星火广东", "星火华北", "鱼池ETH",
                                                             "D池上海",  "D池北京",  "币池"};
inline constexpr std::array<std::string_view, 3> PoolsETC = {"鱼池ETC", "91池ETC", "UU池ETC"};
inline constexpr std::array<std::string_view, 1> PoolsETP = {"UU池ETP"};
inline constexpr std::array<std::string_view, 6> PoolsXMR = {"dwarfpool-eu", "crypto", "dwarfpool-usa",
                                                             "minergate",    "bi-chi", "MoneroPool"};
// Second-coin pools.
inline constexpr std::string_view DualPoolSC = "SC-sia矿池";
inline constexpr std::string_view DualPoolDCR = "DCR-UU矿池";
// The text says LBR while the coin is called LBC, so the coin can't be read off the pool name;
// dualPoolAddress compares the whole text instead.
inline constexpr std::string_view DualPoolLBC = "LBR-cc矿池";
inline constexpr std::string_view DualPoolPASC = "PASC-cc矿池";

// Fan and temperature presets, intensity.
inline constexpr std::string_view TspeedAmdDefault = "驱动自控";
inline constexpr std::string_view TspeedNvidiaDefault = "最高温度=75";
inline constexpr std::string_view StrengthDefault = "6级（默认）";
inline constexpr std::string_view WeightDefault = "30";

} // namespace agenttexts
