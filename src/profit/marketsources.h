#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct WebAnswer;

// A figure read from a service's answer, or why there is none (in the
// operator's words, naming the host and never the query).
template <typename T> struct Reading {
    std::optional<T> value;
    QString reason;

    static Reading failed(const QString& why) { return {std::nullopt, why}; }
};

// One figure a service did not give: which service, what was asked of it
// (a coin, empty for the whole answer) and why.
struct SourceFailure {
    QString service;
    QString item;
    QString reason;

    bool operator==(const SourceFailure&) const = default;
};

// The requests of the four public services (paths and queries; the hosts are
// settings, see ProfitServices) and the readers of their answers. An answer
// that is not what the service sends (an HTML page, an error object, a figure
// that is missing, not finite or of the wrong type) gives no figure, never a
// zero.
namespace MarketSources {

// fixer: the rates of CNY and USD against the service's base currency.
QString ratesPath();
// bitfinex, version 2: the ticker of a symbol such as "tETHUSD".
QString tickerPath(const QString& symbol);
// bittrex: the ticker of a market such as "USDT-BTC" or "BTC-SC".
QString marketPath(const QString& market);
// whattomine: every coin's network hashrate and daily reward for 1000 units.
QString profitabilityPath();

// What one US dollar is worth in yuan (rates.CNY ÷ rates.USD, both positive).
Reading<double> readRates(const WebAnswer& answer);
// The last price of a v2 ticker (element 6 of its array; positive).
Reading<double> readTicker(const WebAnswer& answer);
// The bid of a bittrex ticker (result.Bid; positive).
Reading<double> readMarket(const WebAnswer& answer);

// A coin of the profitability list; a figure the list lacks is nullopt.
struct ListedCoin {
    bool listed = false;
    std::optional<double> nethash;   // H/s
    std::optional<double> rewards24; // coins a day for 1000 units of hashrate
};
// The coins of the list by their names at whattomine ("Zcash"); empty with
// a reason when the whole answer is unusable.
Reading<QHash<QString, ListedCoin>> readProfitability(const WebAnswer& answer, const QStringList& names);

// whattomine's calculation for one coin under one setup, per day.
struct CoinCalculation {
    std::optional<double> rewards; // coins
    std::optional<double> revenue; // US dollars, before electricity
    std::optional<double> cost;    // electricity, in the currency of the price the request gave
    std::optional<double> profit;  // revenue less cost (may be negative)
};
// Figures are written as plainly as the service's form would send them:
// no exponent, no trailing zeros ("100", "0.1").
QString coinCalculationPath(const QString& coinNumber, double hashrate, double powerWatts, double feePercent,
                            double electricityUsdPerKwh);
Reading<CoinCalculation> readCoinCalculation(const WebAnswer& answer);

// A number with at most `decimals` decimals, written without exponent and
// without trailing zeros: 100 → "100", 0.1 → "0.1".
QString plainNumber(double value, int decimals = 6);

// "bitfinex（ETH、ETC）：无法连接服务器（api.bitfinex.com）；whattomine：…":
// failures of one service for the same reason are told once.
QString failureText(const QList<SourceFailure>& failures);
// The text with the secret (the fixer key) masked, should a service echo it.
QString withoutSecret(QString text, const QString& secret);

} // namespace MarketSources
