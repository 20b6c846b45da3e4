#pragma once

#include "profit/marketsources.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The figures of 算力收益计算 as plain functions over plain inputs: the
// entries checked, the request of each coin, and the table's rows from
// whattomine's answer.
namespace Comparison {

struct Coin {
    QString code;
    QString number; // at whattomine
    QString unit;   // the hashrate unit whattomine's calculator takes for it
};
// The ten coins in the order of the drop-down lists, ETH first.
const std::array<Coin, 10>& coins();
// The coin of that code; ETH's for an unknown one.
const Coin& coin(const QString& code);

// One coin group as the operator filled it in.
struct CoinEntries {
    QString coin;
    QString hashrate;
    QString fee;   // percent
    QString power; // W
};
struct Entries {
    CoinEntries first;
    std::optional<CoinEntries> second; // while 对比 is ticked
    QString hardwareCost;              // yuan
    QString electricity;               // yuan per kWh
};

struct CoinSetup {
    QString coin;
    double hashrate = 0;
    double fee = 0;
    double power = 0;
};
struct Plan {
    QList<CoinSetup> coins; // coin ①, and coin ② while compared
    double hardwareCny = 0;
    double electricityCny = 0;
};
// The plan of the entries, or what is wrong in them (for "填写错误"): a
// text that is no number, no hashrate, a pool fee of 100 % or more.
struct Checked {
    std::optional<Plan> plan;
    QString wrong;
};
Checked check(const Entries& entries);

// A yuan amount in dollars. Zero needs no rate; anything else does.
std::optional<double> toUsd(double cny, std::optional<double> usdInCny);

// The calculator's request for one coin. The electricity price goes as the
// operator typed it (yuan per kWh): the answer's cost is then in yuan, and
// needs no rate to be asked for.
QString requestPath(const CoinSetup& setup, double electricityCny);

struct Payback {
    enum class Kind { Missing, Never, Days } kind = Kind::Missing;
    double days = 0;
};
// Hardware cost ÷ the amount earned a day. Nothing earned (zero or less), or
// more than a hundred years: never.
Payback payback(std::optional<double> hardwareUsd, std::optional<double> perDay);
inline constexpr double MaxPaybackDays = 36500;

using PerPeriod = std::array<std::optional<double>, 3>;
struct CoinResult {
    PerPeriod output;      // coins
    PerPeriod revenue;     // dollars, before electricity
    PerPeriod electricity; // dollars
    PerPeriod profit;      // dollars
    Payback withElectricity;
    Payback withoutElectricity;
};
// The table's column for one coin, from the answer to requestPath(): its
// cost is in yuan and counts in dollars at the rate (a cost of 0 needs
// none); the profit is the income less that cost.
CoinResult result(const MarketSources::CoinCalculation& answer, std::optional<double> hardwareUsd,
                  std::optional<double> usdInCny);

} // namespace Comparison
