#include "profit/figureformat.h"

#include "profit/marketsources.h"
#include "profit/sourcetexts.h"

#include <algorithm>
#include <cmath>

namespace FigureFormat {

namespace {

// Decimals for at least four significant digits of a value below 1.
int smallDecimals(double magnitude, int atLeast)
{
    if (magnitude >= 1 || magnitude == 0)
        return atLeast;
    return std::clamp(3 - int(std::floor(std::log10(magnitude))), atLeast, 8);
}

// An amount with its sign before the currency: "-$0.36".
QString amount(double value, const QString& currency)
{
    if (!std::isfinite(value))
        return SourceTexts::Missing;
    const double magnitude = std::abs(value);
    const int decimals = smallDecimals(magnitude, 2);
    QString digits = QString::number(magnitude, 'f', decimals);
    // Below 1 the digits past the fourth significant one are dropped when zero,
    // down to two decimals.
    while (decimals > 2 && digits.endsWith(u'0') && digits.indexOf(u'.') < digits.size() - 3)
        digits.chop(1);
    // "-$0.00" would say a loss that rounds away.
    const bool negative = value < 0 && std::any_of(digits.cbegin(), digits.cend(),
                                                   [](QChar c) { return c.isDigit() && c != u'0'; });
    return (negative ? QStringLiteral("-") : QString()) + currency + digits;
}

} // namespace

QString coins(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return SourceTexts::Missing;
    return MarketSources::plainNumber(*value, smallDecimals(std::abs(*value), 4));
}

QString dollars(double usd)
{
    return amount(usd, SourceTexts::Dollar);
}

QString yuan(double cny)
{
    return amount(cny, SourceTexts::Yuan);
}

QString money(std::optional<double> usd, std::optional<double> usdInCny)
{
    if (!usd || !std::isfinite(*usd))
        return SourceTexts::Missing;
    if (!usdInCny || !std::isfinite(*usd * *usdInCny))
        return dollars(*usd);
    return SourceTexts::BothCurrencies.arg(dollars(*usd), yuan(*usd * *usdInCny));
}

QString days(double value)
{
    return MarketSources::plainNumber(value, 1);
}

QString rate(double usdInCny)
{
    return QString::number(usdInCny, 'f', 4);
}

} // namespace FigureFormat
