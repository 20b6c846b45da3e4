#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class JsonDocument;

// Figures as the price and yield services send them. A figure that is not
// there, not a number, not finite ("NaN", "1e400") or of the wrong type is
// no figure at all (nullopt), never a zero that looks like a price.
namespace ServiceFigures {

// A decimal number written as text: "0.00649", "12", "-3.5", "1e-3"; blanks
// around it are allowed.
std::optional<double> parse(QStringView text);
// An amount with a dollar sign: "$1.50", "-$0.36", "$-0.36", "$ 2".
std::optional<double> dollars(QStringView text);
// A JSON value that holds a number, or a string that holds one (services send
// prices both ways).
std::optional<double> number(const JsonDocument& document, const QString& path);

} // namespace ServiceFigures
