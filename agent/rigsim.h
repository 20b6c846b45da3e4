#pragma once

#include "agent/agenttexts.h"
#include "agent/wireitems.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct AgentOptions;
struct MainCoin;

enum class MinerState { Mining, Starting, WaitingStart, Stopped };

// Who rig number `index` (from 1) of a command line is. Stable across runs:
// the same prefix and index give the same name, pcid, card and coin.
struct RigSetup {
    std::string computerName; // prefix + index, at least four digits
    std::string pcid;
    char card = 'A';
    std::string coin;
    std::string secondCoin; // empty unless the rig mines two coins
    std::uint64_t seed = 0;
};
RigSetup rigSetup(const AgentOptions& options, int index);

struct GpuSim {
    int baseRate = 0; // in the coin's units times MainCoin::scale
    int rate = 0;
    int baseTemp = 0; // ℃
    int temp = 0;
    int fan = 0; // percent
};

// One simulated rig without any networking: identity, configuration, miner
// state and the figures its status lines report. Time is seconds on a steady
// clock, passed in by the caller.
class RigSim {
public:
    static constexpr int MaxGpus = 8;

    RigSim(const RigSetup& setup, double now);

    const std::string& computerName() const { return m_computerName; }
    // The record's miner name, or the computer name when that is empty.
    std::string_view minerName() const;
    const std::string& pcid() const { return m_pcid; }
    char card() const { return m_card; }
    const MainCoin& coin() const { return *m_coin; }
    bool dualMining() const;
    MinerState state() const { return m_state; }
    std::string_view config(agenttexts::ConfigKey key) const { return m_config[key]; }
    std::span<const GpuSim> gpus() const { return m_gpus; }

    // Appends one status line ending in "\n"; the figures move on to `now`.
    void appendStatusLine(std::string& out, double now);
    // The configuration record, ending in "\n".
    std::string configLine() const;

    void startMiner();             // starting (zzqd)
    void minerRunning(double now); // mining, counters from zero
    void stopMiner();              // stopped (yjtzwk)
    void boot();                   // computer came back: waiting to start (ddqd)

    // A new configuration (<SD:6>). Returns a note on items it refused, or "".
    std::string applyConfig(const std::vector<WireItem>& items);
    // A coin switch (<SD:7>). Returns why it was refused, or "" when applied.
    std::string switchCoin(const std::vector<WireItem>& items);

private:
    std::uint64_t random();
    int randomBetween(int low, int high); // inclusive
    void seedGpus();
    void drift();
    void accrueShares(double seconds);
    void updateDerived();
    void setDefaultMinspeed();
    void appendGpuText(std::string& out) const;

    std::uint64_t m_rng;
    const MainCoin* m_coin;
    std::string m_computerName;
    std::string m_pcid;
    char m_card;
    MinerState m_state = MinerState::Mining;
    std::array<std::string, agenttexts::ConfigKeyCount> m_config;
    std::vector<GpuSim> m_gpus;
    double m_minerStart = 0;
    double m_lastReport = 0;
    double m_shareCarry = 0, m_secondCarry = 0;
    std::uint32_t m_shares = 0, m_rejected = 0, m_secondShares = 0, m_secondRejected = 0;
    int m_latency = 0, m_secondLatency = 0;
    int m_incidentGpu = -1;
    int m_incidentReports = 0;
    bool m_incidentHot = false;
};
