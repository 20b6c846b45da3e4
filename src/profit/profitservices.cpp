/*
 * Builds the profit tools' service addresses: the settings are read and trimmed once into a plain
 * struct, and a base is later joined to a tool's path, with the access key added last for the
 * exchange-rate service.
 */
#include "profit/profitservices.h"

#include "base/settingkeys.h"
#include "base/settings.h"

#include <QUrl>

ProfitServices ProfitServices::read(const Settings& settings)
{
    const auto value = [&settings](const SettingKey& key) {
        return settings.value(key).trimmed();
    };
    return ProfitServices{
        value(SettingKeys::ProfitBitfinexAddress),   value(SettingKeys::ProfitBittrexAddress),
        value(SettingKeys::ProfitFixerAddress),      value(SettingKeys::ProfitFixerKey),
        value(SettingKeys::ProfitWhattomineAddress), value(SettingKeys::ProfitPoolAddress)};
}

QString ProfitServices::address(const QString& base, const QString& pathAndQuery)
{
    QString joined = base;
    // A base that ends in several slashes loses them all: "host//" with "/ticker" gives
    // "host/ticker".
    while (joined.endsWith(u'/'))
        joined.chop(1);
    return joined + pathAndQuery;
}

QString ProfitServices::fixerAddress(const QString& pathAndQuery) const
{
    QString joined = address(fixer, pathAndQuery);
    if (!fixerKey.isEmpty()) {
        // "/latest" gets "?access_key=", "/latest?base=USD" gets "&access_key=". The key is
        // percent-encoded, so a "&" inside it cannot end the value early.
        joined += pathAndQuery.contains(u'?') ? u'&' : u'?';
        joined += QStringLiteral("access_key=") + QString::fromLatin1(QUrl::toPercentEncoding(fixerKey));
    }
    return joined;
}
