/*
 * Works out what a hashrate yields from one coin's market figures, adds up the incomes, and holds
 * the list of coins the rest goes by. A coin's code is the key under which totals() finds its
 * yield and its hashrate. A figure that did not come, or a product that overflows, travels on as
 * nullopt, so that it is not mistaken for a zero.
 */
#include "profit/priceyield.h"

#include "profit/priceyieldtexts.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace PriceYield {

namespace {
std::optional<double> finite(double value)
{
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}
} // namespace

const std::array<Coin, 10>& coins()
{
    namespace T = PriceYieldTexts;
    // Built on the first call and kept for the rest of the program. The position counts: the
    // window's group places and table rows go by index, so a change in the number of coins has to
    // be followed in GroupPlaces and TotalRow.
    static const std::array<Coin, 10> list{{
        {u"ZEC"_s, T::UnitH, u"Zcash"_s, PriceSource::Bitfinex, u"tZECUSD"_s},
        {u"ETH"_s, T::UnitMh, u"Ethereum"_s, PriceSource::Bitfinex, u"tETHUSD"_s},
        {u"ETC"_s, T::UnitMh, u"EthereumClassic"_s, PriceSource::Bitfinex, u"tETCUSD"_s},
        {u"BTG"_s, T::UnitH, u"BitcoinGold"_s, PriceSource::Bitfinex, u"tBTGUSD"_s},
        {u"ETP"_s, T::UnitMh, u"Metaverse"_s, PriceSource::Bitfinex, u"tETPUSD"_s},
        {u"XMR"_s, T::UnitH, u"Monero"_s, PriceSource::Bitfinex, u"tXMRUSD"_s},
        {u"SC"_s, T::UnitMh, u"Sia"_s, PriceSource::Bittrex, u"BTC-SC"_s},
        {u"DCR"_s, T::UnitMh, u"Decred"_s, PriceSource::Bittrex, u"BTC-DCR"_s},
        {u"PASC"_s, T::UnitMh, u"Pascalcoin"_s, PriceSource::None, QString()},
        {u"LBC"_s, T::UnitMh, u"LBRY"_s, PriceSource::Bittrex, u"BTC-LBC"_s},
    }};
    return list;
}

QString bitcoinMarket()
{
    return u"USDT-BTC"_s;
}

CoinYield yield(double hashrate, const CoinMarket& market)
{
    CoinYield result;
    for (std::size_t period = 0; period < PeriodDays.size(); ++period) {
        if (hashrate == 0) {
            result.output[period] = 0.0;
            result.income[period] = 0.0;
            continue;
        }
        if (!market.rewards24 || !std::isfinite(hashrate) || hashrate < 0)
            continue;
        // With 0.5 coins a day for 1000 units, a hashrate of 2000 gives 1 coin a day, 7 a week and
        // 30 a month; at a price of 40 the incomes are 40, 280 and 1200.
        result.output[period] = finite(*market.rewards24 * hashrate / 1000.0 * PeriodDays[period]);
        if (result.output[period] && market.price)
            result.income[period] = finite(*result.output[period] * *market.price);
    }
    return result;
}

Totals totals(const QHash<QString, CoinYield>& yields, const QHash<QString, double>& hashrates)
{
    Totals sum;
    for (const Coin& coin : coins()) {
        const auto found = yields.constFind(coin.code);
        // The day's income decides for the coin, as the periods share one price and one reward.
        const bool known = found != yields.cend() && found->income[0].has_value();
        if (!known) {
            if (hashrates.value(coin.code) != 0)
                sum.leftOut.append(coin.code);
            continue;
        }
        // A coin without hashrate adds a true zero, but no total of its own.
        if (hashrates.value(coin.code) != 0)
            sum.anyIncome = true;
        for (std::size_t period = 0; period < PeriodDays.size(); ++period)
            sum.income[period] += found->income[period].value_or(0.0);
    }
    return sum;
}

std::optional<double> viaBitcoin(std::optional<double> bidInBtc, std::optional<double> btcInUsdt)
{
    if (!bidInBtc || !btcInUsdt)
        return std::nullopt;
    return finite(*bidInBtc * *btcInUsdt);
}

QString nethashText(double hashesPerSecond)
{
    struct Step {
        double size;
        const QString& unit;
    };
    const std::array<Step, 3> steps{
        {{1e12, PriceYieldTexts::UnitTh}, {1e9, PriceYieldTexts::UnitGh}, {1e6, PriceYieldTexts::UnitMh}}};
    for (const Step& step : steps) {
        // The last step takes whatever the larger ones refused: 2.5e9 reads 2.50 Gh/s, while
        // 500000 falls through to 0.50 Mh/s. The test compares addresses, so step has to stay a
        // reference.
        if (hashesPerSecond >= step.size || &step == &steps.back())
            return QString::number(hashesPerSecond / step.size, 'f', 2) + u' ' + step.unit;
    }
    return {};
}

} // namespace PriceYield
