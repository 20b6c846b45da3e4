/*
 * Simulates the mining computer behind one agent: its identity, settings, graphics cards, miner
 * state and share counts. rigSetup derives a fixed identity from the options and an index, and
 * RigSim builds its settings and figures from that. Reports drive the simulation: appendStatusLine
 * moves temperatures and rates, adds the shares earned since the previous report, then writes the
 * line. The state methods only record what the miner is doing, and their caller supplies the
 * delays between them. Changes to pool or coin settings must end in updateDerived, which rebuilds
 * the two pool addresses that depend on them.
 */
#include "agent/rigsim.h"

#include "agent/coins.h"
#include "agent/options.h"

#include <algorithm>
#include <charconv>

namespace t = agenttexts;

namespace {

constexpr double SecondsPerShare = 90.0;       // per GPU at the coin's middle rate
constexpr double SecondsPerSecondShare = 60.0; // per GPU, second coin
constexpr int RejectPerMille = 10;
constexpr int IncidentOdds = 150; // one report in this many starts a hot or slow GPU
constexpr int HotFrom = 82, HotTo = 88;
constexpr std::size_t MaxMinerName = 64;

// FNV-1a, then a finaliser so that neighbouring rigs get unlike identities.
std::uint64_t stableHash(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    hash = (hash ^ (hash >> 33)) * 0xff51afd7ed558ccdull;
    hash = (hash ^ (hash >> 33)) * 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

void appendInt(std::string& out, long long value)
{
    // The longest value is 19 digits and a sign, so 24 characters suffice and ec need not be
    // checked.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// A scaled integer as a decimal: 30512 with scale 1000 is "30.512".
void appendScaled(std::string& out, long long value, int scale)
{
    appendInt(out, value / scale);
    out += '.';
    char digits[8];
    int count = 0;
    for (int s = scale; s > 1; s /= 10)
        ++count;
    // Digits are filled from the right so that leading zeros survive: 30005 with scale 1000 gives
    // "30.005", not "30.5". The value must not be negative, and the scale must be a power of ten
    // with at most eight zeros to fit the buffer.
    long long fraction = value % scale;
    for (int i = count - 1; i >= 0; --i, fraction /= 10)
        digits[i] = char('0' + fraction % 10);
    out.append(digits, count);
}

// Refuses control characters, path separators and the angle brackets that delimit status fields.
// The limit counts bytes, not characters, and bytes above 0x7f pass, so UTF-8 names are accepted.
// An empty name passes too; minerName then falls back to the computer name.
bool isSafeMinerName(std::string_view name)
{
    if (name.size() > MaxMinerName)
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '<' || c == '>' || c == '/' || c == '\\')
            return false;
    }
    return name != "." && name != "..";
}

} // namespace

// The same prefix and index give the same identity on every run. The index counts from 1, every
// coin must be known to findMainCoin, and at least one must be left after the card filter.
RigSetup rigSetup(const AgentOptions& options, int index)
{
    RigSetup setup;
    std::string number = std::to_string(index);
    // Pads to four digits: 7 becomes "0007", while 12345 stays as it is.
    if (number.size() < 4)
        number.insert(0, 4 - number.size(), '0');
    setup.computerName = options.namePrefix + number;

    const std::uint64_t hash = stableHash(options.namePrefix + '#' + std::to_string(index));
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Writes the 64-bit hash as 16 hex digits, highest first, so leading zeros are kept.
    for (int shift = 60; shift >= 0; shift -= 4)
        setup.pcid += Hex[(hash >> shift) & 0xf];
    setup.seed = hash;

    // An NVIDIA farm drops the AMD-only coins before they are dealt out, so no rig is given a coin
    // it cannot mine.
    std::vector<std::string> coins;
    for (const std::string& coin : options.coins)
        if (options.card != CardChoice::Nvidia || !findMainCoin(coin)->amdOnly)
            coins.push_back(coin);
    // Deals the coins out in turn: with two coins, rigs 1 and 3 get the first and rig 2 the
    // second.
    setup.coin = coins[std::size_t(index - 1) % coins.size()];
    const MainCoin* coin = findMainCoin(setup.coin);

    switch (options.card) {
    case CardChoice::Amd:
        setup.card = 'A';
        break;
    case CardChoice::Nvidia:
        setup.card = 'N';
        break;
    case CardChoice::Mix:
        // An AMD-only coin forces an AMD card; otherwise about six rigs in ten get one, chosen by
        // the hash so that the choice is repeatable.
        setup.card = coin->amdOnly || (hash >> 20) % 10 < 6 ? 'A' : 'N';
        break;
    }
    if (options.dual && coin->dualCapable) {
        const auto seconds = secondCoins();
        setup.secondCoin = seconds[std::size_t(index - 1) % seconds.size()].name;
    }
    return setup;
}

RigSim::RigSim(const RigSetup& setup, double now)
    : m_rng(setup.seed ^ 0x5851F42D4C957F2Dull), m_coin(findMainCoin(setup.coin)),
      m_computerName(setup.computerName), m_pcid(setup.pcid), m_card(setup.card)
{
    // The order below matters: the settings come first, then the GPUs, since updateDerived reads
    // the former and setDefaultMinspeed the latter.
    m_config[t::KeyMiner] = m_computerName;
    m_config[t::KeyWallet] = walletFor(m_coin->name, setup.seed);
    m_config[t::KeyMpool] = m_coin->pools[setup.seed % m_coin->pools.size()];
    m_config[t::KeyDdig] = setup.secondCoin.empty() ? t::SwitchOff : t::SwitchOn;
    m_config[t::KeyWeight] = t::WeightDefault;
    if (const SecondCoin* second = findSecondCoin(setup.secondCoin)) {
        m_config[t::KeyDcoin] = second->name;
        m_config[t::KeyDpool] = second->pool;
        m_config[t::KeyDwallet] = walletFor(second->name, setup.seed >> 1);
    }
    m_config[t::KeyTspeed] = m_card == 'A' ? t::TspeedAmdDefault : t::TspeedNvidiaDefault;
    m_config[t::KeyStrength] = t::StrengthDefault;
    m_config[t::KeyStartup] = t::SwitchOn;
    m_config[t::KeyAutoopen] = t::SwitchOn;

    // Gives 1 to MaxGpus cards, fixed by the seed.
    m_gpus.resize(1 + setup.seed % MaxGpus);
    seedGpus();
    updateDerived();
    setDefaultMinspeed();
    m_latency = randomBetween(20, 80);
    m_secondLatency = randomBetween(20, 80);

    // Found mining for a while, as a farm looks when the agent starts.
    const double upFor = randomBetween(0, 48 * 3600);
    m_minerStart = now - upFor;
    m_lastReport = m_minerStart;
    // Credits up to 48 hours of past mining, so it needs the rates from seedGpus. m_lastReport
    // then moves to now, or the first status line would credit that time again.
    accrueShares(upFor);
    m_lastReport = now;
}

// The view points into this object's own strings, so it must not be kept across a change of
// settings.
std::string_view RigSim::minerName() const
{
    return m_config[t::KeyMiner].empty() ? std::string_view(m_computerName)
                                         : std::string_view(m_config[t::KeyMiner]);
}

// The switch alone is not enough: the coin must allow a second one, and the configured second coin
// must be known. Callers rely on this when they look that coin up again.
bool RigSim::dualMining() const
{
    return m_coin->dualCapable && m_config[t::KeyDdig] == t::SwitchOn &&
           findSecondCoin(m_config[t::KeyDcoin]) != nullptr;
}

// The splitmix64 generator: a counter stepped by a fixed odd constant, with its bits then mixed.
// All the state is m_rng, so adding or removing a call shifts every later figure.
std::uint64_t RigSim::random()
{
    std::uint64_t z = (m_rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int RigSim::randomBetween(int low, int high)
{
    // Both ends are included: 3 and 10 can give eight values.
    return low + int(random() % std::uint64_t(high - low + 1));
}

void RigSim::seedGpus()
{
    // Draws new rates from the current coin's range, so m_coin must be set first. Any incident in
    // progress ends.
    for (GpuSim& gpu : m_gpus) {
        gpu.baseRate = randomBetween(m_coin->minRate, m_coin->maxRate);
        gpu.rate = gpu.baseRate;
        gpu.baseTemp = randomBetween(55, 72);
        gpu.temp = gpu.baseTemp;
        gpu.fan = std::clamp(30 + (gpu.temp - 45) * 2, 30, 100);
    }
    m_incidentGpu = -1;
    m_incidentReports = 0;
}

void RigSim::drift()
{
    // A draw of 3 affects the report that starts the incident and the next two; the one after that
    // clears it and cannot start another.
    if (m_incidentReports > 0 && --m_incidentReports == 0)
        m_incidentGpu = -1;
    else if (m_incidentGpu < 0 && random() % IncidentOdds == 0) {
        m_incidentGpu = randomBetween(0, int(m_gpus.size()) - 1);
        m_incidentReports = randomBetween(3, 10);
        m_incidentHot = random() % 2 == 0;
    }
    for (std::size_t i = 0; i < m_gpus.size(); ++i) {
        GpuSim& gpu = m_gpus[i];
        const bool incident = int(i) == m_incidentGpu;
        // A hot card jumps to 82 to 88 degrees. The others move by at most one degree and stay
        // within 3 of their base, which also brings a card straight back after an incident.
        gpu.temp = incident && m_incidentHot
                       ? randomBetween(HotFrom, HotTo)
                       : std::clamp(gpu.temp + randomBetween(-1, 1), gpu.baseTemp - 3, gpu.baseTemp + 3);
        // Two percent for each degree above 45: 60 degrees gives 60 percent, and from 80 upwards
        // the fan is at 100.
        gpu.fan = std::clamp(30 + (gpu.temp - 45) * 2, 30, 100);
        const int permille = incident && !m_incidentHot ? randomBetween(400, 600) : randomBetween(985, 1015);
        // Computed from baseRate, not the last rate, so the figure does not wander off over time.
        // The product is taken in 64 bits because a large rate times 1015 may not fit an int.
        gpu.rate = int(std::int64_t(gpu.baseRate) * permille / 1000);
    }
}

void RigSim::accrueShares(double seconds)
{
    if (seconds <= 0)
        return;
    const double middle = (m_coin->minRate + m_coin->maxRate) / 2.0;
    double gpuShare = 0;
    for (const GpuSim& gpu : m_gpus)
        gpuShare += gpu.rate / middle;
    // A card at the middle rate earns one share in 90 seconds, so six such cards earn about 0.67
    // in a 10-second report. The fraction is carried over; without the carry, short intervals
    // would earn nothing.
    m_shareCarry += seconds * gpuShare / SecondsPerShare;
    if (dualMining())
        m_secondCarry += seconds * gpuShare / SecondsPerSecondShare;
    const auto settle = [this](double& carry, std::uint32_t& accepted, std::uint32_t& rejected) {
        const auto found = static_cast<std::uint32_t>(carry);
        carry -= found;
        // Above 1000 shares a flat one percent is rejected instead of a draw for each: 11520 found
        // gives 115 rejected and 11405 accepted. Smaller batches go through the loop below.
        const std::uint32_t bad = found > 1000 ? found * RejectPerMille / 1000 : 0;
        rejected += bad;
        accepted += found - bad;
        for (std::uint32_t i = 0; found <= 1000 && i < found; ++i)
            if (random() % 1000 < RejectPerMille) {
                ++rejected;
                --accepted;
            }
    };
    settle(m_shareCarry, m_shares, m_rejected);
    settle(m_secondCarry, m_secondShares, m_secondRejected);
}

void RigSim::updateDerived()
{
    m_config[t::KeyPool] = poolAddress(*m_coin, m_config[t::KeyMpool], m_config[t::KeyMnode]);
    // Cleared when dual mining is off so that configLine does not report an address no longer in
    // use.
    m_config[t::KeyDdpool] = dualMining() ? dualPoolAddress(m_config[t::KeyDpool]) : std::string();
}

void RigSim::setDefaultMinspeed()
{
    long long total = 0;
    for (const GpuSim& gpu : m_gpus)
        total += gpu.baseRate;
    // Restart below half the expected rate, in whole units of the coin.
    m_config[t::KeyMinspeed] = std::to_string(total / m_coin->scale / 2);
}

void RigSim::appendGpuText(std::string& out) const
{
    for (std::size_t i = 0; i < m_gpus.size(); ++i) {
        const GpuSim& gpu = m_gpus[i];
        out += t::Gpu;
        appendInt(out, long(i));
        out += '[';
        appendInt(out, gpu.temp);
        out += t::Celsius;
        out += t::FanOpen;
        appendInt(out, gpu.fan);
        out += t::FanClose;
        out += m_coin->megaHash ? t::HashComma : t::HashColon;
        appendScaled(out, gpu.rate, m_coin->scale);
        out += m_coin->megaHash ? t::UnitMhs : t::UnitHs;
        out += ']';
    }
}

void RigSim::appendStatusLine(std::string& out, double now)
{
    const bool mining = m_state == MinerState::Mining;
    const bool dual = dualMining();
    if (mining) {
        // Runs before accrueShares, so the shares since the last report are counted at the rates
        // this line shows.
        drift();
        accrueShares(now - m_lastReport);
    }
    // Updated even when the miner is not running, so idle time is not credited later.
    m_lastReport = now;

    out += t::TagMiner;
    out += minerName();
    out += '>';

    out += t::TagSpeed;
    long long total = 0;
    if (mining)
        for (const GpuSim& gpu : m_gpus)
            total += gpu.rate;
    if (mining)
        appendScaled(out, total, m_coin->scale);
    else
        out += '0';
    if (dual) {
        out += '|';
        if (mining) {
            // Not null here, because dualMining has already found this coin.
            const SecondCoin* second = findSecondCoin(m_config[t::KeyDcoin]);
            // The factor is a percentage and the result is in tenths: a total of 1000 with a
            // factor of 250 gives 2500, written as "250.0".
            appendScaled(out, total * second->rateFactor / 100, 10);
        } else
            out += '0';
    }
    out += '>';

    const auto counter = [&](std::string_view tag, std::uint32_t main, std::uint32_t second) {
        out += tag;
        // Counters keep their values while the miner is down but are shown as 0; minerRunning
        // clears them.
        appendInt(out, mining ? main : 0);
        if (dual) {
            out += '|';
            appendInt(out, mining ? second : 0);
        }
        out += '>';
    };
    counter(t::TagShares, m_shares, m_secondShares);
    counter(t::TagRejected, m_rejected, m_secondRejected);

    out += t::TagRunTime;
    if (mining) {
        // Whole minutes, rounded down: 5430 seconds is 90 minutes, shown as 1 hour and 30 minutes.
        const auto minutes = static_cast<long long>((now - m_minerStart) / 60);
        appendInt(out, minutes / 60);
        out += t::Hours;
        appendInt(out, minutes % 60);
        out += t::Minutes;
    }
    out += '>';

    out += t::TagDelay;
    if (mining) {
        appendInt(out, std::max(1, m_latency + randomBetween(-5, 5)));
        if (dual) {
            out += '|';
            appendInt(out, std::max(1, m_secondLatency + randomBetween(-5, 5)));
        }
    }
    out += '>';

    out += t::TagGpu;
    if (mining)
        appendGpuText(out);
    out += '>';

    out += t::TagCoin;
    out += m_coin->name;
    out += '>';
    out += t::TagCard;
    out += m_card;
    out += '>';
    out += t::TagCode;
    // A mining rig leaves the code field empty; the other states each write a code.
    switch (m_state) {
    case MinerState::Mining:
        break;
    case MinerState::Starting:
        out += t::CodeStarting;
        break;
    case MinerState::WaitingStart:
        out += t::CodeWaitingStart;
        break;
    case MinerState::Stopped:
        out += t::CodeStopped;
        break;
    }
    out += '>';
    out += t::IdentityPcid;
    out += m_pcid;
    out += t::IdentityVersion;
    out += t::AgentVersion;
    out += t::IdentityEnd;
    out += '\n';
}

// Writes every setting in key order, including the derived pool addresses and those that are
// empty.
std::string RigSim::configLine() const
{
    std::string line;
    line.reserve(512);
    for (int key = 0; key < t::ConfigKeyCount; ++key) {
        line += '%';
        line += t::ConfigKeys[key];
        line += ':';
        line += m_config[key];
        line += '!';
    }
    line += '\n';
    return line;
}

// Leaves the counters and start time alone; they are reset when the miner is actually up.
void RigSim::startMiner()
{
    m_state = MinerState::Starting;
}

void RigSim::minerRunning(double now)
{
    m_state = MinerState::Mining;
    m_minerStart = now;
    // Without this the first report would credit the new run with time from before it began.
    m_lastReport = now;
    m_shares = m_rejected = m_secondShares = m_secondRejected = 0;
    m_shareCarry = m_secondCarry = 0;
}

void RigSim::stopMiner()
{
    m_state = MinerState::Stopped;
}

void RigSim::boot()
{
    // Lasts until the miner is started, by autoopen or by a command.
    m_state = MinerState::WaitingStart;
}

std::string RigSim::applyConfig(const std::vector<WireItem>& items)
{
    std::string notes;
    for (const WireItem& item : items) {
        // Searches only the keys ahead of KeyPool, so KeyPool itself, which is computed, cannot be
        // set from outside. Unknown keys are skipped without a note.
        const auto key = std::find(t::ConfigKeys.begin(), t::ConfigKeys.begin() + t::KeyPool, item.key);
        if (key == t::ConfigKeys.begin() + t::KeyPool)
            continue; // not a setting the monitor may send
        const auto index = key - t::ConfigKeys.begin();
        // Only the name is checked; a bad one is skipped and noted while the remaining items still
        // apply. If a key appears twice, the last value wins.
        if (index == t::KeyMiner && !isSafeMinerName(item.value)) {
            notes += "refused miner name \"" + item.value + "\"; ";
            continue;
        }
        m_config[index] = item.value;
    }
    updateDerived();
    return notes;
}

// Returns an empty string on success and the reason otherwise. Both refusals come before the first
// change, so a refused switch leaves the rig untouched.
std::string RigSim::switchCoin(const std::vector<WireItem>& items)
{
    std::string_view name = findItem(items, t::SwitchCoin).value_or("");
    if (name == t::ZECA || name == t::ZECN)
        name = t::ZEC;
    const MainCoin* coin = findMainCoin(name);
    if (!coin)
        return "unknown coin \"" + std::string(name) + "\"";
    if (coin->amdOnly && m_card == 'N')
        return std::string(coin->name) + " does not run on an NVIDIA rig";

    m_coin = coin;
    // Falls back to the coin's first pool, since the old coin's pool would not fit the new one.
    m_config[t::KeyMpool] = findItem(items, t::SwitchPool).value_or(coin->pools.front());
    // Cleared because updateDerived builds the pool address from this as well, and the old value
    // belonged to the previous coin.
    m_config[t::KeyMnode].clear();
    if (const auto wallet = findItem(items, t::ConfigKeys[t::KeyWallet]))
        m_config[t::KeyWallet] = *wallet;
    // Dual mining does not carry over: a missing item turns it off, and so does a coin that cannot
    // be mined with a second.
    const bool dual = coin->dualCapable && findItem(items, t::ConfigKeys[t::KeyDdig]) == t::SwitchOn;
    m_config[t::KeyDdig] = dual ? t::SwitchOn : t::SwitchOff;
    // These keep their old values when the items are missing.
    for (const auto key : {t::KeyDcoin, t::KeyWeight, t::KeyDwallet})
        if (const auto value = findItem(items, t::ConfigKeys[key]))
            m_config[key] = *value;
    // The second pool follows from the second coin; for an unknown coin it stays as it was, and
    // dualMining is then false.
    if (const SecondCoin* second = findSecondCoin(m_config[t::KeyDcoin]))
        m_config[t::KeyDpool] = second->pool;
    // The old rates were in the old coin's range and scale. This must come before
    // setDefaultMinspeed, which adds up the new ones.
    seedGpus();
    updateDerived();
    setDefaultMinspeed(); // the old figure was in the old coin's unit
    return {};
}
