/*
 * Estimates for three coins what a mining rig earns a day and in how many days it pays for itself,
 * and puts such figures into text. calculate() reads the entries with enteredFigure(), takes each
 * coin through dailyOutput(), electricityCost() and payback(), and then scales the results against
 * the largest. currentIncomes() uses the same dailyOutput() for the current hashrates. A missing
 * or unusable price or yield leads to an output of nullopt, and no state is kept between calls.
 */
#include "profit/profitcalculator.h"

#include "profit/calculatortexts.h"

#include <algorithm>
#include <cmath>

namespace T = CalculatorTexts;

QString coinName(CalculatorCoin coin)
{
    switch (coin) {
    case CalculatorCoin::Zec:
        return QStringLiteral("ZEC");
    case CalculatorCoin::Eth:
        return QStringLiteral("ETH");
    case CalculatorCoin::Etc:
        break;
    }
    return QStringLiteral("ETC");
}

namespace ProfitCalculator {

namespace {
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// A figure that is not a finite amount of at least zero is no figure.
std::optional<double> usable(std::optional<double> figure)
{
    if (!figure || !std::isfinite(*figure) || *figure < 0)
        return std::nullopt;
    return figure;
}
} // namespace

// The ZEC yield is per Ksol while the hashrate comes in Sol, hence the division; the other two
// coins' hashrates are taken as they are.
double yieldUnits(CalculatorCoin coin, double hashrate)
{
    return coin == CalculatorCoin::Zec ? hashrate / SolPerKsol : hashrate;
}

std::optional<double> dailyOutput(CalculatorCoin coin, double hashrate, std::optional<double> yieldPerUnit,
                                  std::optional<double> price)
{
    yieldPerUnit = usable(yieldPerUnit);
    price = usable(price);
    if (!yieldPerUnit || !price || !std::isfinite(hashrate))
        return std::nullopt;
    // For ETH, 30 units at a yield of 0.01 and a price of 200 give 60. A negative hashrate counts
    // as 0, and the outer usable() turns an overflowing product into nullopt.
    return usable(yieldUnits(coin, std::max(hashrate, 0.0)) * *yieldPerUnit * *price);
}

double electricityCost(double watts, double pricePerKwh)
{
    // 1200 watts use 28.8 kWh a day, which at 0.5 per kWh cost 14.4.
    const double cost = watts * HoursPerDay / WattsPerKilowatt * pricePerKwh;
    return std::isfinite(cost) ? cost : 0.0;
}

Payback payback(double rigCost, std::optional<double> dailyOutput, double electricityCost)
{
    dailyOutput = usable(dailyOutput);
    if (!dailyOutput || !std::isfinite(electricityCost) || !std::isfinite(rigCost))
        return {};
    const double profit = *dailyOutput - electricityCost;
    // Tested before the division, so that the divisor is above zero. A daily 60 less 14.4 for
    // power leaves 45.6, which pays back a rig of 4560 in 100 days; a daily 14.4 or less would not
    // pay it back at all.
    if (profit <= 0)
        return {Payback::Kind::Never, 0};
    const double days = std::max(rigCost, 0.0) / profit;
    // A profit too small to tell from nothing never pays the rig back either.
    if (!std::isfinite(days))
        return {Payback::Kind::Never, 0};
    return {Payback::Kind::Days, days};
}

Incomes incomes(double dailyOutput)
{
    return {dailyOutput, dailyOutput * DaysPerWeek, dailyOutput * DaysPerMonth};
}

QString priceText(std::optional<double> price)
{
    return price ? T::PricePrefix + fixed(*price, PriceDecimals) : T::NoFigure;
}

QString yieldText(CalculatorCoin coin, std::optional<double> yieldPerUnit)
{
    if (!yieldPerUnit)
        return T::NoFigure;
    const QString unit = coin == CalculatorCoin::Zec   ? T::ZecYieldUnit
                         : coin == CalculatorCoin::Eth ? T::EthYieldUnit
                                                       : T::EtcYieldUnit;
    return fixed(*yieldPerUnit, YieldDecimals) + unit;
}

QString outputText(CalculatorCoin coin, std::optional<double> output)
{
    return coinName(coin) + T::OutputSeparator + (output ? fixed(*output, MoneyDecimals) : T::NoFigure);
}

QString paybackText(CalculatorCoin coin, const Payback& payback)
{
    QString figure;
    switch (payback.kind) {
    case Payback::Kind::Missing:
        figure = T::NoFigure;
        break;
    case Payback::Kind::Never:
        figure = T::NoPayback;
        break;
    case Payback::Kind::Days:
        figure = fixed(payback.days, DayDecimals) + T::Days;
        break;
    }
    return coinName(coin) + T::PaybackSeparator + figure;
}

double roundedMoney(double value)
{
    // std::round takes halves away from zero; with two decimals 3.14159 becomes 314 and then 3.14.
    const double scale = std::pow(10.0, MoneyDecimals);
    return std::round(value * scale) / scale;
}

std::optional<double> enteredFigure(const QString& text)
{
    bool ok = false;
    // An empty text fails to convert and gives nullopt, while "0" is a figure; calculate() relies
    // on this difference to name empty boxes.
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value >= 0 ? std::optional(value) : std::nullopt;
}

PerCoin currentIncomes(const std::array<QString, 3>& currentHashrates, const PerCoin& prices,
                       const PerCoin& yields)
{
    PerCoin daily;
    for (CalculatorCoin c : CalculatorCoins) {
        const int i = coinIndex(c);
        // Unlike in calculate(), an empty or unreadable box counts as 0 here, so the coin still
        // gets an income of 0 if its price and yield are known.
        daily[i] = dailyOutput(c, enteredFigure(currentHashrates[i]).value_or(0), yields[i], prices[i]);
    }
    return daily;
}

RigResult calculate(const RigEntries& entries, const PerCoin& prices, const PerCoin& yields)
{
    RigResult result;
    // Every box counts; an empty one is named rather than taken for zero.
    const std::array<std::pair<const QString&, const QString&>, 8> boxes = {{
        {entries.rigCost, T::RigCostField},
        {entries.electricityPrice, T::ElectricityPriceField},
        {entries.power[0], T::ZecRigPower},
        {entries.power[1], T::EthRigPower},
        {entries.power[2], T::EtcRigPower},
        {entries.hashrate[0], T::ZecRigHashrate},
        {entries.hashrate[1], T::EthRigHashrate},
        {entries.hashrate[2], T::EtcRigHashrate},
    }};
    for (const auto& [text, name] : boxes) {
        if (!enteredFigure(text))
            result.missing << name;
    }
    // The code below dereferences enteredFigure() unchecked, which holds because each of the eight
    // boxes has converted by here.
    if (!result.missing.isEmpty())
        return result;

    const double rigCost = *enteredFigure(entries.rigCost);
    const double electricityPrice = *enteredFigure(entries.electricityPrice);
    for (CalculatorCoin c : CalculatorCoins) {
        const int i = coinIndex(c);
        result.outputs[i] = dailyOutput(c, *enteredFigure(entries.hashrate[i]), yields[i], prices[i]);
        const double electricity = electricityCost(*enteredFigure(entries.power[i]), electricityPrice);
        result.paybacks[i] = payback(rigCost, result.outputs[i], electricity);
        if (!result.outputs[i]) {
            QStringList why;
            // The hashrate was accepted above, so price and yield are the inputs left to check, by
            // the same usable() that dailyOutput() applies.
            if (!usable(prices[i]))
                why << T::MissingPrice;
            if (!usable(yields[i]))
                why << T::MissingYield;
            result.notes << T::CannotCompute.arg(coinName(c), why.join(T::ListJoiner));
        }
    }

    double mostOutput = 0;
    double mostDays = 0;
    for (int i = 0; i < 3; ++i) {
        mostOutput = std::max(mostOutput, result.outputs[i].value_or(0));
        if (result.paybacks[i].kind == Payback::Kind::Days)
            mostDays = std::max(mostDays, result.paybacks[i].days);
    }
    // Outputs of 60, 30 and none give shares of 1 and 0.5 and leave the third untouched; paybacks
    // of 100 days, 50 days and never give 1, 0.5 and 1. The tests for above zero avoid 0 / 0 when
    // the largest output or number of days is zero.
    for (int i = 0; i < 3; ++i) {
        if (result.outputs[i] && mostOutput > 0)
            result.outputShares[i] = *result.outputs[i] / mostOutput;
        if (result.paybacks[i].kind == Payback::Kind::Never)
            result.paybackShares[i] = 1;
        else if (result.paybacks[i].kind == Payback::Kind::Days && mostDays > 0)
            result.paybackShares[i] = result.paybacks[i].days / mostDays;
    }
    return result;
}

} // namespace ProfitCalculator
