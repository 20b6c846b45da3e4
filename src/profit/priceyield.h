#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The figures of 理论收益 as plain functions over plain inputs: what a farm's
// hashrate yields per day, week and month at the services' figures.
namespace PriceYield {

enum class PriceSource {
    Bitfinex, // a v2 ticker in US dollars
    Bittrex,  // a market in bitcoin, times bitcoin's bid in USDT
    None,     // no exchange lists it (PASC)
};

struct Coin {
    QString code;
    QString unit;       // of the hashrate box: "H/s" or "Mh/s"
    QString listedName; // at whattomine
    PriceSource source;
    QString market; // bitfinex symbol ("tZECUSD") or bittrex market ("BTC-SC")
};

// The ten coins in the order of their groups and table rows.
const std::array<Coin, 10>& coins();
// bittrex's market of bitcoin in USDT, which prices the coins quoted in bitcoin.
QString bitcoinMarket();

// The periods of the table: a week is 7 days, a month 30.
inline constexpr std::array<int, 3> PeriodDays{1, 7, 30};
using PerPeriod = std::array<std::optional<double>, 3>;

// What the services said of one coin; a figure that did not come is nullopt.
struct CoinMarket {
    std::optional<double> price;     // US dollars
    std::optional<double> nethash;   // H/s
    std::optional<double> rewards24; // coins a day for 1000 units of the coin's hashrate
};

// One refresh's figures: dollars in yuan when the rates came, and every coin's by code.
struct MarketFigures {
    std::optional<double> usdInCny;
    QHash<QString, CoinMarket> coins;
};

struct CoinYield {
    PerPeriod output; // coins
    PerPeriod income; // US dollars
};

// Output per day = rewards24 × hashrate ÷ 1000 (the hashrate in the coin's
// unit); a week and a month are 7 and 30 days; income = output × price. No
// hashrate yields nothing, whatever came; a missing figure or a result that
// is no finite number gives nullopt.
CoinYield yield(double hashrate, const CoinMarket& market);

struct Totals {
    std::array<double, 3> income{}; // US dollars, of the coins whose income is known
    QStringList leftOut;            // coins with hashrate whose income is not known
    bool anyIncome = false;         // the income of some coin with hashrate was added
};
// Sums the incomes of the coins (yields by code, in the order of coins()).
Totals totals(const QHash<QString, CoinYield>& yields, const QHash<QString, double>& hashrates);

// The price of a coin quoted in bitcoin, in dollars.
std::optional<double> viaBitcoin(std::optional<double> bidInBtc, std::optional<double> btcInUsdt);

// The network hashrate in Th/s from 10^12 H/s, in Gh/s from 10^9, else in
// Mh/s; two decimals ("12.34 Th/s").
QString nethashText(double hashesPerSecond);

} // namespace PriceYield
