#include "profit/profitcalculator.h"

#include "profit/calculatortexts.h"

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
    return usable(yieldUnits(coin, std::max(hashrate, 0.0)) * *yieldPerUnit * *price);
}

double electricityCost(double watts, double pricePerKwh)
{
    const double cost = watts * HoursPerDay / WattsPerKilowatt * pricePerKwh;
    return std::isfinite(cost) ? cost : 0.0;
}

Payback payback(double rigCost, std::optional<double> dailyOutput, double electricityCost)
{
    dailyOutput = usable(dailyOutput);
    if (!dailyOutput || !std::isfinite(electricityCost) || !std::isfinite(rigCost))
        return {};
    const double profit = *dailyOutput - electricityCost;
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
    const double scale = std::pow(10.0, MoneyDecimals);
    return std::round(value * scale) / scale;
}

} // namespace ProfitCalculator
