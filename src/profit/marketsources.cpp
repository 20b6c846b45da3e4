/*
 * Builds the request paths for four price and mining services and turns their answers into a
 * Reading, which holds either a value or the reason for its absence. The readers share one route:
 * parse() loads the JSON, a refusal in the service's own words is looked for, unusable() handles
 * transport errors and bodies that are no JSON, and only then are figures taken. That order
 * matters, because a refusal often arrives with an error status and its words say more than the
 * status does. At the end, failureText() folds collected failures into one message and
 * withoutSecret() masks a key in a text.
 */
#include "profit/marketsources.h"

#include "base/printabletext.h"
#include "profit/servicefigures.h"
#include "profit/sourcetexts.h"
#include "web/jsondocument.h"
#include "web/webrequest.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace MarketSources {

namespace {

using Type = JsonDocument::Type;

// The reason with the host it came from, as WebAnswer::errorText writes it.
QString fromHost(const QString& reason, const WebAnswer& answer)
{
    const QString host = answer.url.host();
    return host.isEmpty() ? reason : reason + u'（' + host + u'）';
}

// A service's own words, on one line and short: they reach a label and the
// run log as plain text.
QString serviceWords(const QString& text)
{
    constexpr int MaxLength = 80;
    // The length is measured after cleaning, so the limit holds for the text that is shown.
    QString line = printableLine(text.trimmed());
    if (line.size() > MaxLength)
        line = line.left(MaxLength) + u'…';
    return line;
}

template <typename T> Reading<T> refused(const QString& words, const WebAnswer& answer)
{
    // A refusal without usable words still counts as one and gets a fixed text.
    const QString said = serviceWords(words);
    return Reading<T>::failed(
        fromHost(said.isEmpty() ? SourceTexts::RefusedSilently : SourceTexts::Refused.arg(said), answer));
}

template <typename T> Reading<T> noFigure(const QString& field, const WebAnswer& answer)
{
    return Reading<T>::failed(fromHost(SourceTexts::NoFigure.arg(field), answer));
}

// The answer as JSON. An answer with an error status is read too: services
// say in its body why they refused.
bool parse(const WebAnswer& answer, JsonDocument& document)
{
    // True means only that the body is JSON, not that the request succeeded, so readers must still
    // call unusable(). After any error other than a bad status the document stays unloaded.
    if (!answer.ok() && answer.error != WebError::ErrorStatus)
        return false;
    return document.load(answer.text());
}

// Why an answer that is no refusal gave nothing: the web client's reason, or
// a body that is no JSON.
template <typename T> std::optional<Reading<T>> unusable(const WebAnswer& answer, bool json)
{
    // The request's error comes before the JSON check: an HTML page sent with an error status is
    // reported by its status, not as a body that is no JSON. nullopt is the go-ahead for the
    // reader.
    if (!answer.ok())
        return Reading<T>::failed(answer.errorText());
    if (!json)
        return Reading<T>::failed(fromHost(SourceTexts::NotJson, answer));
    return std::nullopt;
}

bool isFalse(const JsonDocument& document, const QString& path)
{
    // Only a JSON false counts. A missing field or the text "false" is no refusal.
    return document.type(path) == Type::Boolean && document.value(path) == u"false";
}

QString textAt(const JsonDocument& document, const QString& path)
{
    // Objects, arrays, booleans and missing fields give an empty text, which callers take as a
    // sign to try the next field or to do without words.
    switch (document.type(path)) {
    case Type::String:
    case Type::Number:
        return document.value(path);
    default:
        return {};
    }
}

// "1,115.29" as whattomine writes large amounts; commas elsewhere are no number.
QString ungrouped(const QString& text)
{
    // Each comma must be followed by exactly three digits, and a sign may stand before or after
    // the dollar sign. "1,115.29" becomes "1115.29", while "1,5" is returned with its comma, since
    // dropping it would turn it into 15.
    static const QRegularExpression grouped(uR"(^\s*[-+]?\$?\s*[-+]?\d{1,3}(,\d{3})+(\.\d*)?\s*$)"_s);
    if (!text.contains(u',') || !grouped.match(text).hasMatch())
        return text;
    QString plain = text;
    plain.remove(u',');
    return plain;
}

// A figure sent as a number or as a text that holds one.
std::optional<double> figure(const JsonDocument& document, const QString& path)
{
    // Only texts need ungrouping, as a JSON number cannot hold commas.
    if (document.type(path) == Type::String)
        return ServiceFigures::parse(ungrouped(document.value(path)));
    return ServiceFigures::number(document, path);
}

// An amount in dollars: "$1.50", "-$0.36", or a bare number.
std::optional<double> dollarFigure(const JsonDocument& document, const QString& path)
{
    if (document.type(path) == Type::String)
        return ServiceFigures::dollars(ungrouped(document.value(path)));
    return ServiceFigures::number(document, path);
}

std::optional<double> positive(std::optional<double> value)
{
    // NaN fails the comparison too and comes out as nullopt.
    return value && *value > 0 ? value : std::nullopt;
}

// Zero is let through here, since a reward or a cost of nothing is a real answer, unlike a price
// of nothing.
std::optional<double> notNegative(std::optional<double> value)
{
    return value && *value >= 0 ? value : std::nullopt;
}

// whattomine's error answers: {"errors":["…"]} or {"error":"…"}.
std::optional<QString> whattomineError(const JsonDocument& document)
{
    // nullopt means there is no error field at all. An empty text means there is one without
    // readable words, as with {"errors":[]}, and callers still treat that as a refusal.
    if (document.type(u"errors"_s) != Type::Missing) {
        const QString first = textAt(document, u"errors[0]"_s);
        return first.isEmpty() ? textAt(document, u"errors"_s) : first;
    }
    if (document.type(u"error"_s) != Type::Missing)
        return textAt(document, u"error"_s);
    return std::nullopt;
}

} // namespace

QString ratesPath()
{
    // Both currencies are needed, because readRates() divides one rate by the other.
    return u"/latest?symbols=CNY,USD"_s;
}

QString tickerPath(const QString& symbol)
{
    // The symbol is joined in without percent-encoding, so it must already be fit for a path.
    return u"/v2/ticker/"_s + symbol;
}

QString marketPath(const QString& market)
{
    return u"/api/v1.1/public/getticker?market="_s + market;
}

QString profitabilityPath()
{
    // The service's own form, as its page sends it: seven algorithm families
    // at 1000 units each, no power, the exchanges it knows.
    return u"/coins.json?utf8=%E2%9C%93"
           "&eth=true&factor%5Beth_hr%5D=1000&factor%5Beth_p%5D=0.0"
           "&cn=true&factor%5Bcn_hr%5D=1000&factor%5Bcn_p%5D=0.0"
           "&eq=true&factor%5Beq_hr%5D=1000&factor%5Beq_p%5D=0.0"
           "&lbry=true&factor%5Blbry_hr%5D=1000&factor%5Blbry_p%5D=0.0"
           "&bk2bf=true&factor%5Bbk2b_hr%5D=1000&factor%5Bbk2b_p%5D=0.0"
           "&bk14=true&factor%5Bbk14_hr%5D=1000&factor%5Bbk14_p%5D=0.0"
           "&pas=true&factor%5Bpas_hr%5D=1000&factor%5Bpas_p%5D=0.0"
           "&factor%5Bl2z_hr%5D=420.0&factor%5Bl2z_p%5D=300.0&factor%5Bcost%5D=0.1"
           "&sort=Profitability24&volume=0&revenue=24h"
           "&factor%5Bexchanges%5D%5B%5D=&factor%5Bexchanges%5D%5B%5D=abucoins"
           "&factor%5Bexchanges%5D%5B%5D=bitfinex&factor%5Bexchanges%5D%5B%5D=bittrex"
           "&factor%5Bexchanges%5D%5B%5D=bleutrade&factor%5Bexchanges%5D%5B%5D=cryptopia"
           "&factor%5Bexchanges%5D%5B%5D=hitbtc&factor%5Bexchanges%5D%5B%5D=poloniex"
           "&factor%5Bexchanges%5D%5B%5D=yobit&dataset=Main&commit=Calculate"_s;
}

Reading<double> readRates(const WebAnswer& answer)
{
    JsonDocument document;
    const bool json = parse(answer, document);
    // {"success":false,"error":{"code":101,"type":"…","info":"…"}}
    if (json && isFalse(document, u"success"_s)) {
        // Tried from the most telling field to the least. The code is a number, 101 in the sample,
        // which textAt() passes on as text.
        QString words = textAt(document, u"error.info"_s);
        if (words.isEmpty())
            words = textAt(document, u"error.type"_s);
        if (words.isEmpty())
            words = textAt(document, u"error.code"_s);
        return refused<double>(words, answer);
    }
    if (auto failed = unusable<double>(answer, json))
        return *failed;
    const std::optional<double> cny = positive(figure(document, u"rates.CNY"_s));
    if (!cny)
        return noFigure<double>(u"rates.CNY"_s, answer);
    // Requiring a positive rate also rules out a division by zero below.
    const std::optional<double> usd = positive(figure(document, u"rates.USD"_s));
    if (!usd)
        return noFigure<double>(u"rates.USD"_s, answer);
    // The base currency cancels out: 7.8 CNY and 1.2 USD for one unit of it make 6.5 yuan to the
    // dollar.
    const double usdInCny = *cny / *usd;
    // Two positive rates can still divide to infinity or underflow to zero when they lie extremely
    // far apart.
    if (!std::isfinite(usdInCny) || usdInCny <= 0)
        return noFigure<double>(u"rates"_s, answer);
    return {usdInCny, {}};
}

Reading<double> readTicker(const WebAnswer& answer)
{
    // A proper ticker begins with a number, the bid, so the word "error" in element 0 is enough to
    // tell a refusal.
    JsonDocument document;
    const bool json = parse(answer, document);
    // ["error", 10020, "symbol: invalid"]
    if (json && document.type(u"[0]"_s) == Type::String && document.value(u"[0]"_s) == u"error")
        return refused<double>(textAt(document, u"[2]"_s), answer);
    if (auto failed = unusable<double>(answer, json))
        return *failed;
    // [BID, BID_SIZE, ASK, ASK_SIZE, DAILY_CHANGE, DAILY_CHANGE_PERC, LAST_PRICE, …]
    const std::optional<double> last =
        document.type(QString()) == Type::Array ? positive(figure(document, u"[6]"_s)) : std::nullopt;
    // The empty path used above is the document's root. Indexes count from 0, so the last price is
    // the seventh element, and a root that is no array has none.
    if (!last)
        return noFigure<double>(u"[6]"_s, answer);
    return {last, {}};
}

Reading<double> readMarket(const WebAnswer& answer)
{
    JsonDocument document;
    const bool json = parse(answer, document);
    // {"success":false,"message":"INVALID_MARKET","result":null}
    if (json && isFalse(document, u"success"_s))
        return refused<double>(textAt(document, u"message"_s), answer);
    if (auto failed = unusable<double>(answer, json))
        return *failed;
    // A null result without "success":false is no refusal; it ends here as a missing figure.
    const std::optional<double> bid = positive(figure(document, u"result.Bid"_s));
    if (!bid)
        return noFigure<double>(u"result.Bid"_s, answer);
    return {bid, {}};
}

Reading<QHash<QString, ListedCoin>> readProfitability(const WebAnswer& answer, const QStringList& names)
{
    using Result = Reading<QHash<QString, ListedCoin>>;
    JsonDocument document;
    const bool json = parse(answer, document);
    if (json) {
        if (const std::optional<QString> error = whattomineError(document))
            return refused<QHash<QString, ListedCoin>>(*error, answer);
    }
    if (auto failed = unusable<QHash<QString, ListedCoin>>(answer, json))
        return *failed;
    // Without this object the whole answer fails. An empty object passes, and each name then comes
    // back as not listed.
    if (document.type(u"coins"_s) != Type::Object)
        return noFigure<QHash<QString, ListedCoin>>(u"coins"_s, answer);
    QHash<QString, ListedCoin> coins;
    for (const QString& name : names) {
        // The name goes into the path as it is, so it must be spelled as the service spells its
        // key.
        const QString path = u"coins."_s + name;
        ListedCoin coin;
        coin.listed = document.type(path) == Type::Object;
        if (coin.listed) {
            // The two figures are judged separately: a bad nethash leaves rewards24 standing.
            coin.nethash = notNegative(figure(document, path + u".nethash"_s));
            coin.rewards24 = notNegative(figure(document, path + u".estimated_rewards24"_s));
        }
        // Unlisted names are entered too, so the caller can tell a coin the service dropped from
        // an answer that failed.
        coins.insert(name, coin);
    }
    return Result{std::move(coins), {}};
}

QString coinCalculationPath(const QString& coinNumber, double hashrate, double powerWatts, double feePercent,
                            double electricityUsdPerKwh)
{
    // Joined with + because arg() would take the %9 and %93 in the encoded character for place
    // markers. plainNumber() rounds to six decimals here, so a hashrate of 0.0000001 is sent as 0.
    return u"/coins/"_s + coinNumber + u".json?utf8=%E2%9C%93&hr="_s + plainNumber(hashrate) + u"&p="_s +
           plainNumber(powerWatts) + u"&fee="_s + plainNumber(feePercent) + u"&cost="_s +
           plainNumber(electricityUsdPerKwh) + u"&hcost=0.0&commit=Calculate"_s;
}

Reading<CoinCalculation> readCoinCalculation(const WebAnswer& answer)
{
    JsonDocument document;
    const bool json = parse(answer, document);
    if (json) {
        if (const std::optional<QString> error = whattomineError(document))
            return refused<CoinCalculation>(*error, answer);
    }
    if (auto failed = unusable<CoinCalculation>(answer, json))
        return *failed;
    // Only a wrong root fails the reading. Figures missing from an object leave their own fields
    // empty, even if all four are missing.
    if (document.type(QString()) != Type::Object)
        return noFigure<CoinCalculation>(u"estimated_rewards"_s, answer);
    CoinCalculation calculation;
    calculation.rewards = notNegative(figure(document, u"estimated_rewards"_s));
    calculation.revenue = notNegative(dollarFigure(document, u"revenue"_s));
    calculation.cost = notNegative(dollarFigure(document, u"cost"_s));
    // Not passed through notNegative(), as electricity may cost more than the coins bring: revenue
    // of $1.50 against a cost of $1.86 is "-$0.36".
    calculation.profit = dollarFigure(document, u"profit"_s);
    return {calculation, {}};
}

QString plainNumber(double value, int decimals)
{
    // Otherwise "nan" or "inf" would end up in the query.
    if (!std::isfinite(value))
        return u"0"_s;
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only behind a decimal point. With decimals at 0 there is none, and 100 would
    // shrink to 1. With six, "100.000000" goes to "100." and then to "100".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative such as -0.0000001 rounds to "-0.000000", which the cutting above leaves as
    // "-0".
    if (text == u"-0")
        text = u"0"_s;
    return text;
}

QString failureText(const QList<SourceFailure>& failures)
{
    struct Group {
        QString service;
        QString reason;
        QStringList items;
        bool whole = false;
    };
    // A list rather than a hash keeps the services in the order in which they first failed.
    QList<Group> groups;
    for (const SourceFailure& failure : failures) {
        auto it = std::find_if(groups.begin(), groups.end(), [&failure](const Group& group) {
            return group.service == failure.service && group.reason == failure.reason;
        });
        // insert() returns the position of the new group, so the code below treats new and known
        // groups alike.
        if (it == groups.end())
            it = groups.insert(groups.end(), Group{failure.service, failure.reason, {}, false});
        // One failure of the whole answer outweighs the single items: the service is then named
        // without them. An item that is already noted is not added twice.
        if (failure.item.isEmpty())
            it->whole = true;
        else if (!it->items.contains(failure.item))
            it->items.append(failure.item);
    }
    QStringList parts;
    for (const Group& group : std::as_const(groups)) {
        const QString source =
            group.whole || group.items.isEmpty()
                ? group.service
                : SourceTexts::FailureItems.arg(group.service, group.items.join(SourceTexts::ItemSeparator));
        parts.append(SourceTexts::Failure.arg(source, group.reason));
    }
    return parts.join(SourceTexts::FailureSeparator);
}

QString withoutSecret(QString text, const QString& secret)
{
    // Replacing an empty text would put the mask between all the characters.
    if (!secret.isEmpty())
        text.replace(secret, u"***"_s);
    return text;
}

} // namespace MarketSources
