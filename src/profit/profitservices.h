#pragma once

#include <QString>

class Settings;

// The public services the profit tools read, as the settings name them (the
// installation supplies them; config.ini may override): base addresses to
// which each tool appends its fixed path and query.
struct ProfitServices {
    QString bitfinex;
    QString bittrex;
    QString fixer;
    QString fixerKey; // a secret of the operator's: never logged or shown
    QString whattomine;
    QString pool; // the mining pool's help page (鱼池)

    static ProfitServices read(const Settings& settings);

    // base + pathAndQuery, with exactly one "/" between them. pathAndQuery
    // starts with "/".
    static QString address(const QString& base, const QString& pathAndQuery);
    // The exchange-rate service's address, with access_key appended when a
    // key is set.
    QString fixerAddress(const QString& pathAndQuery) const;
};
