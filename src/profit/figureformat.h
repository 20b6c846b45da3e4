#pragma once

#include <QString>

#include <optional>

// How the profit windows write their figures: never in exponent form, "-"
// where a figure did not come.
namespace FigureFormat {

// Coins: four decimals, at least four significant digits below 1 (at most
// eight decimals), trailing zeros dropped: "1", "0.5", "0.001234".
QString coins(std::optional<double> value);
// Dollars: two decimals, at least four significant digits below 1 (at most
// eight decimals, at least two): "$412.30", "$0.0051", "-$0.36".
QString dollars(double usd);
// Yuan the same way: "￥2846.87".
QString yuan(double cny);
// "$1.23（￥8.50）" when dollars in yuan are known, else "$1.23"; "-" without an amount.
QString money(std::optional<double> usd, std::optional<double> usdInCny);
// Days: one decimal, a trailing zero dropped ("12.5", "30").
QString days(double value);
// What one dollar is worth in yuan: four decimals ("6.8912").
QString rate(double usdInCny);

} // namespace FigureFormat
