/*
 * Checks the typed entries of one or two coins, builds the request for each, and turns an answer
 * into a column of amounts per period and payback times. check() comes first: its plan feeds
 * requestPath(), and result() takes the parsed answer with the hardware cost in dollars. An empty
 * optional means "not known" throughout and passes through each step, so one missing figure blanks
 * only what depends on it. Nothing here keeps state between calls.
 */
#include "profit/comparison.h"

#include "profit/comparisontexts.h"
#include "profit/priceyield.h"
#include "profit/servicefigures.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace Comparison {

namespace {

// Turns infinity and NaN into "not known", so they don't reach the table.
std::optional<double> finite(double value)
{
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Multiplies a daily amount by the days of each period. Without a daily amount all periods stay
// empty.
PerPeriod perPeriod(std::optional<double> perDay)
{
    PerPeriod values;
    for (std::size_t period = 0; period < PriceYield::PeriodDays.size(); ++period) {
        if (perDay)
            values[period] = finite(*perDay * PriceYield::PeriodDays[period]);
    }
    return values;
}

// An entry as the validator lets it through: digits and one point. Empty or
// a lone point is no number.
std::optional<double> entry(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Refuses signs and exponents before parsing, so "-3" or "1e5" is no number here.
    for (const QChar c : trimmed) {
        if (!c.isDigit() && c != u'.')
            return std::nullopt;
    }
    const std::optional<double> value = ServiceFigures::parse(trimmed);
    return value && *value >= 0 ? value : std::nullopt;
}

} // namespace

const std::array<Coin, 10>& coins()
{
    // Ethash coins in Mh/s, Equihash and CryptoNight in H/s, the dual-mining
    // coins in Mh/s: the units of whattomine's calculators, and of 理论收益.
    const QString h = u"H/s"_s;
    const QString mh = u"Mh/s"_s;
    static const std::array<Coin, 10> list{{
        {u"ETH"_s, u"151"_s, mh},
        {u"ETC"_s, u"162"_s, mh},
        {u"ETP"_s, u"209"_s, mh},
        {u"ZEC"_s, u"166"_s, h},
        {u"BTG"_s, u"214"_s, h},
        {u"XMR"_s, u"101"_s, h},
        {u"SC"_s, u"161"_s, mh},
        {u"DCR"_s, u"152"_s, mh},
        {u"PASC"_s, u"172"_s, mh},
        {u"LBC"_s, u"164"_s, mh},
    }};
    return list;
}

// The match is case-sensitive. The reference points into the static list and stays valid.
const Coin& coin(const QString& code)
{
    for (const Coin& known : coins()) {
        if (known.code == code)
            return known;
    }
    return coins().front();
}

// Stops at the first wrong entry, coin by coin and then the shared costs, so one message names one
// field. Only the hashrate must be above zero; fee, power and costs may be 0.
Checked check(const Entries& entries)
{
    namespace T = ComparisonTexts;
    Plan plan;
    // Holds pointers into the caller's entries, which outlive this call.
    QList<std::pair<const CoinEntries*, QString>> groups{{&entries.first, T::FirstCoin}};
    if (entries.second)
        groups.append({&*entries.second, T::SecondCoin});
    for (const auto& [group, groupName] : groups) {
        const QString hashrateName = T::InGroup.arg(groupName, T::Hashrate);
        const QString feeName = T::InGroup.arg(groupName, T::PoolFee);
        const QString powerName =
            T::InGroup.arg(groupName, groupName == T::FirstCoin ? T::Power : T::PowerDrawn);
        const std::optional<double> hashrate = entry(group->hashrate);
        if (!hashrate)
            return {std::nullopt, T::NotANumber.arg(hashrateName)};
        if (*hashrate <= 0)
            return {std::nullopt, T::HashrateZero.arg(hashrateName)};
        const std::optional<double> fee = entry(group->fee);
        if (!fee)
            return {std::nullopt, T::NotANumber.arg(feeName)};
        if (*fee >= 100)
            return {std::nullopt, T::FeeTooHigh.arg(feeName)};
        const std::optional<double> power = entry(group->power);
        if (!power)
            return {std::nullopt, T::NotANumber.arg(powerName)};
        // Stores the code of the coin found, so an unknown one goes on as ETH.
        plan.coins.append({coin(group->coin).code, *hashrate, *fee, *power});
    }
    const std::optional<double> hardware = entry(entries.hardwareCost);
    if (!hardware)
        return {std::nullopt, T::NotANumber.arg(T::HardwareCost)};
    const std::optional<double> electricity = entry(entries.electricity);
    if (!electricity)
        return {std::nullopt, T::NotANumber.arg(T::Electricity)};
    plan.hardwareCny = *hardware;
    plan.electricityCny = *electricity;
    return {plan, {}};
}

std::optional<double> toUsd(double cny, std::optional<double> usdInCny)
{
    if (cny == 0)
        return 0.0;
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!usdInCny || !(*usdInCny > 0))
        return std::nullopt;
    return finite(cny / *usdInCny);
}

// The path takes power before fee, the reverse of their order in CoinSetup; both are doubles, so a
// swap would compile.
QString requestPath(const CoinSetup& setup, double electricityCny)
{
    return MarketSources::coinCalculationPath(coin(setup.coin).number, setup.hashrate, setup.power, setup.fee,
                                              electricityCny);
}

// A missing input gives Missing, not Never. The check for zero comes before the division. A cost
// of 1000 at 4 a day gives 250 days; at 0.02 a day it would be 50000, past the limit, so Never.
Payback payback(std::optional<double> hardwareUsd, std::optional<double> perDay)
{
    if (!hardwareUsd || !perDay)
        return {};
    if (*perDay <= 0)
        return {Payback::Kind::Never, 0};
    const double days = *hardwareUsd / *perDay;
    if (!std::isfinite(days) || days > MaxPaybackDays)
        return {Payback::Kind::Never, 0};
    return {Payback::Kind::Days, days};
}

// With an income of 5 dollars, a cost of 13 yuan at a rate of 6.5 and hardware of 600 dollars,
// electricity is 2 and profit 3: payback takes 120 days without electricity and 200 with it.
CoinResult result(const MarketSources::CoinCalculation& answer, std::optional<double> hardwareUsd,
                  std::optional<double> usdInCny)
{
    CoinResult column;
    column.output = perPeriod(answer.rewards);
    column.revenue = perPeriod(answer.revenue);
    column.withoutElectricity = payback(hardwareUsd, answer.revenue);
    const std::optional<double> electricity =
        answer.cost ? toUsd(*answer.cost, usdInCny) : std::optional<double>();
    // Without a cost, or a rate to convert it, electricity, profit and the payback with
    // electricity stay empty, while output and revenue still show.
    if (electricity) {
        column.electricity = perPeriod(electricity);
        const std::optional<double> profit =
            answer.revenue ? finite(*answer.revenue - *electricity) : std::optional<double>();
        column.profit = perPeriod(profit);
        column.withElectricity = payback(hardwareUsd, profit);
    }
    return column;
}

} // namespace Comparison
