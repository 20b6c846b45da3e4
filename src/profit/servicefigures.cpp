/*
 * Turns the text and JSON values of service replies into finite doubles, or nullopt. Text takes
 * one route: parse checks the characters and then converts, and dollars and number hand their
 * strings to it. A JSON number skips parse but passes the same finite test.
 */
#include "profit/servicefigures.h"

#include "web/jsondocument.h"

#include <cmath>

namespace ServiceFigures {

namespace {
bool plainNumber(QStringView text)
{
    // Digits, one point, an exponent, a sign: what QString::toDouble would
    // also take as "inf", "nan" or hex is left out here.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return false;
    }
    return true;
}
} // namespace

std::optional<double> parse(QStringView text)
{
    text = text.trimmed();
    if (!plainNumber(text))
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> dollars(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text = text.mid(1).trimmed();
    }
    if (!text.startsWith(u'$'))
        return std::nullopt;
    const std::optional<double> amount = parse(text.mid(1));
    // The minus may stand on either side of the "$". "-$0.36" parses to 0.36 and is negated below;
    // "-$-0.36" parses to -0.36 with negative set and is refused, as it would otherwise come out
    // positive.
    if (!amount || (negative && *amount < 0))
        return std::nullopt;
    return negative ? -*amount : *amount;
}

std::optional<double> number(const JsonDocument& document, const QString& path)
{
    switch (document.type(path)) {
    case JsonDocument::Type::Number: {
        bool ok = false;
        const double value = document.number(path, &ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }
    case JsonDocument::Type::String:
        return parse(document.value(path));
    default:
        return std::nullopt;
    }
}

} // namespace ServiceFigures
