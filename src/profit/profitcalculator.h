#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The three coins of the profit calculator, in the order of its groups,
// rows and chart series.
enum class CalculatorCoin { Zec, Eth, Etc };
inline constexpr std::array<CalculatorCoin, 3> CalculatorCoins = {CalculatorCoin::Zec, CalculatorCoin::Eth,
                                                                  CalculatorCoin::Etc};
inline constexpr int coinIndex(CalculatorCoin coin)
{
    return int(coin);
}
// "ZEC", "ETH", "ETC".
QString coinName(CalculatorCoin coin);

// What a rig earns, as plain functions over plain figures: no window, no
// service. A figure that is missing stays missing (nullopt) all the way to
// the text, which shows "-"; nothing divides by zero and no result is
// infinite or negative days.
namespace ProfitCalculator {

// The pool quotes ZEC per Ksol/s; rigs and the data file count Sol/s (H/s).
inline constexpr double SolPerKsol = 1000;
inline constexpr double HoursPerDay = 24;
inline constexpr double WattsPerKilowatt = 1000;
inline constexpr int DaysPerWeek = 7;
inline constexpr int DaysPerMonth = 30;

// Decimals shown.
inline constexpr int PriceDecimals = 2;
inline constexpr int YieldDecimals = 8;
inline constexpr int MoneyDecimals = 2;
inline constexpr int DayDecimals = 1;

// The hashrate in the units the yield is quoted in: Ksol/s for ZEC (from
// Sol/s or H/s), Mh/s as it is for ETH and ETC.
double yieldUnits(CalculatorCoin coin, double hashrate);
// USDT per day: units × coin per unit and day × price. Missing when the
// yield or the price is.
std::optional<double> dailyOutput(CalculatorCoin coin, double hashrate, std::optional<double> yieldPerUnit,
                                  std::optional<double> price);
// USDT per day for the rig's power (W) at the price of one kW·h.
double electricityCost(double watts, double pricePerKwh);

struct Payback {
    enum class Kind {
        Missing, // no daily output to compute from
        Never,   // the output does not exceed the electricity cost
        Days,
    };
    Kind kind = Kind::Missing;
    double days = 0;

    bool operator==(const Payback&) const = default;
};
// Rig cost ÷ (daily output − daily electricity cost).
Payback payback(double rigCost, std::optional<double> dailyOutput, double electricityCost);

// The chart's income of one day, one week (7 days) and one month (30 days).
struct Incomes {
    double day = 0;
    double week = 0;
    double month = 0;
};
Incomes incomes(double dailyOutput);

// "USDT 289.57", or "-".
QString priceText(std::optional<double> price);
// "0.00012345 ZEC/KSol", or "-".
QString yieldText(CalculatorCoin coin, std::optional<double> yieldPerUnit);
// "ZEC: USDT 12.34", or "ZEC: USDT -".
QString outputText(CalculatorCoin coin, std::optional<double> output);
// "ZEC: 123.4 天", "ZEC: 无法回本" or "ZEC: -".
QString paybackText(CalculatorCoin coin, const Payback& payback);
// A money figure rounded as the chart and the bars show it.
double roundedMoney(double value);

// A figure as typed into a box: a finite number of at least zero, or none
// (empty, not a number, "nan", "inf", negative, too large for a double).
std::optional<double> enteredFigure(const QString& text);

// One figure per coin, in the order of CalculatorCoins.
using PerCoin = std::array<std::optional<double>, 3>;

// The chart's daily incomes at the current hashrates as typed: a box
// without a number counts as no hashrate, a coin without a price or yield
// has no income.
PerCoin currentIncomes(const std::array<QString, 3>& currentHashrates, const PerCoin& prices,
                       const PerCoin& yields);

// What 计算 reads: the rig's boxes as typed.
struct RigEntries {
    QString rigCost;
    QString electricityPrice;
    std::array<QString, 3> power;    // W, per coin
    std::array<QString, 3> hashrate; // Sol/s for ZEC, Mh/s for ETH and ETC
};

// What 计算 shows.
struct RigResult {
    // The boxes without a figure, by name; when any, nothing is computed.
    QStringList missing;
    PerCoin outputs;
    std::array<Payback, 3> paybacks;
    // Bar lengths as shares (0 to 1) of the longest: the largest output, the
    // longest payback; a rig that never pays back gets the whole length.
    std::array<double, 3> outputShares{};
    std::array<double, 3> paybackShares{};
    // Coins that could not be computed, and why ("ZEC无法计算：没有币价").
    QStringList notes;
};
RigResult calculate(const RigEntries& entries, const PerCoin& prices, const PerCoin& yields);

} // namespace ProfitCalculator
