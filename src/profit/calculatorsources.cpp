/*
 * Fetches coin prices and pool yields and turns each answer into figures that hold either a value
 * or a reason for its absence. refresh() gives the requests to one FetchRound; as answers come,
 * readTicker() and readPoolPage() check them, the result replaces entries of m_figures and
 * figuresChanged() is emitted. m_running is set by refresh() and cleared by finish(), so rounds do
 * not overlap. failureNotes() later condenses the failed figures into lines for display.
 */
#include "profit/calculatorsources.h"

#include "base/printabletext.h"
#include "profit/calculatortexts.h"
#include "profit/fetchround.h"
#include "profit/profitservices.h"
#include "profit/servicefigures.h"
#include "web/jsondocument.h"
#include "web/patterns.h"
#include "web/webrequest.h"

#include <QMetaObject>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace T = CalculatorTexts;

namespace {

const QString LastPrice = u"last_price"_s;
const QString Message = u"message"_s;

// The yields stand on the help page as "<strong>0.0123 ETH 每 Mhash/s</strong>".
// The figure holds no tag: a lazy "(.*?)" would start at the page's first
// <strong> and take every tag and figure up to the one sought.
const QString ZecYieldPattern = u"<strong>([^<>]*?) ZEC 每 Ksol/s</strong>"_s;
const QString EthYieldPattern = u"<strong>([^<>]*?) ETH 每 Mhash/s</strong>"_s;
const QString EtcYieldPattern = u"<strong>([^<>]*?) ETC 每 Mhash/s</strong>"_s;

// The reason must not be empty: SourceFigure::failed() looks at nothing else, so a figure without
// one would not count as failed.
SourceFigure failed(const QString& service, const QString& item, const QString& why)
{
    return {std::nullopt, service, item, why};
}

// For ZEC this is "ZECUSD", used both in the request path and as the item of a failure, so the two
// agree.
QString tickerSymbol(CalculatorCoin coin)
{
    return coinName(coin) + u"USD"_s;
}

SourceFigure tickerFailed(CalculatorCoin coin, const QString& why)
{
    return failed(T::ServiceBitfinex, tickerSymbol(coin), why);
}

// The item stays empty, so failure() writes the service alone; a reason about one coin names it
// itself.
SourceFigure poolFailed(const QString& why)
{
    return failed(T::ServicePool, {}, why);
}

// A text the service chose, for the status line: one line, short.
QString serviceWords(const QString& text)
{
    constexpr int Shown = 60;
    // A text of 61 characters becomes its first 60 and an ellipsis; cutting first keeps
    // printableLine() from working through a long answer.
    return printableLine(text.size() > Shown ? text.left(Shown) + u'…' : text);
}

// The "message" of an error object such as {"message":"Unknown symbol"}.
QString serviceMessage(const QByteArray& body)
{
    JsonDocument document;
    // An empty result means the service gave no usable message; callers test for that before
    // adding it to a reason.
    if (!document.load(QString::fromUtf8(body)) || document.type(Message) != JsonDocument::Type::String)
        return {};
    return serviceWords(document.value(Message));
}

// Zero and negative figures are refused, while the limit itself passes: with MaxPrice, 10000000 is
// kept and 10000001 becomes nullopt.
std::optional<double> within(std::optional<double> figure, double limit)
{
    if (!figure || *figure <= 0 || *figure > limit)
        return std::nullopt;
    return figure;
}

} // namespace

QString SourceFigure::failure() const
{
    return (item.isEmpty() ? service : service + u' ' + item) + T::FailureSeparator + reason;
}

QStringList failureNotes(const CalculatorFigures& figures)
{
    // Items of one service that failed for the same reason share a line.
    struct Note {
        QString service;
        QString reason;
        QStringList items;
    };
    QList<Note> notes;
    for (const auto* list : {&figures.prices, &figures.yields}) {
        for (const SourceFigure& figure : *list) {
            if (!figure.failed())
                continue;
            auto same = std::find_if(notes.begin(), notes.end(), [&figure](const Note& note) {
                return note.service == figure.service && note.reason == figure.reason;
            });
            if (same == notes.end())
                same = notes.insert(notes.end(), Note{figure.service, figure.reason, {}});
            // A pool failure that fills all three yields comes here three times with an empty
            // item: it ends as one note without items, which failure() prints as the service and
            // the reason.
            if (!figure.item.isEmpty() && !same->items.contains(figure.item))
                same->items << figure.item;
        }
    }
    QStringList lines;
    for (const Note& note : notes)
        lines << SourceFigure{std::nullopt, note.service, note.items.join(T::ListJoiner), note.reason}
                     .failure();
    return lines;
}

QString CalculatorSources::tickerPath(CalculatorCoin coin)
{
    return u"/v1/pubticker/"_s + tickerSymbol(coin);
}

QString CalculatorSources::poolPath()
{
    return u"/help"_s;
}

SourceFigure CalculatorSources::readTicker(CalculatorCoin coin, const WebAnswer& answer)
{
    if (!answer.ok()) {
        QString why = answer.errorText();
        // The body of a refused request may still explain itself, so its message is added after
        // the transport's error.
        if (const QString said = serviceMessage(answer.body); !said.isEmpty())
            why += T::FailureSeparator + said;
        return tickerFailed(coin, why);
    }
    JsonDocument document;
    if (!document.load(answer.text()))
        return tickerFailed(coin, T::NotJson);
    // An error object can also come with a successful status, so a missing price is first looked
    // up as a service message.
    if (document.type(LastPrice) == JsonDocument::Type::Missing) {
        if (const QString said = serviceMessage(answer.body); !said.isEmpty())
            return tickerFailed(coin, T::ServiceSaid + said);
        return tickerFailed(coin, T::NoLastPrice);
    }
    const std::optional<double> price = within(ServiceFigures::number(document, LastPrice), MaxPrice);
    if (!price)
        return tickerFailed(coin, T::BadLastPrice);
    SourceFigure figure;
    figure.value = price;
    return figure;
}

std::array<SourceFigure, 3> CalculatorSources::readPoolPage(const WebAnswer& answer)
{
    std::array<SourceFigure, 3> yields;
    if (!answer.ok()) {
        yields.fill(poolFailed(answer.errorText()));
        return yields;
    }
    const QString page = answer.text();
    // Indexed by coinIndex() below, so the order here must follow it.
    const std::array<const QString*, 3> patterns = {&ZecYieldPattern, &EthYieldPattern, &EtcYieldPattern};
    for (CalculatorCoin coin : CalculatorCoins) {
        const QList<PatternMatch> found = Pattern(*patterns[coinIndex(coin)]).execute(page);
        SourceFigure& figure = yields[coinIndex(coin)];
        // One coin's missing yield leaves the others readable.
        if (found.isEmpty()) {
            figure = poolFailed(T::NoYieldOnPage.arg(coinName(coin)));
            continue;
        }
        // The first match counts; from "<strong>0.0123 ETH 每 Mhash/s</strong>" group 1 is
        // "0.0123".
        figure.value = within(ServiceFigures::parse(found.first().group(1)), MaxYield);
        if (!figure.value)
            figure = poolFailed(T::BadYieldOnPage.arg(coinName(coin)));
    }
    return yields;
}

CalculatorSources::CalculatorSources(WebClient& web, QObject* parent)
    : QObject(parent), m_round(new FetchRound(web, this))
{
    connect(m_round, &FetchRound::finished, this, &CalculatorSources::finish);
}

void CalculatorSources::refresh(const ProfitServices& services)
{
    if (m_running)
        return;
    m_running = true;
    bool sent = false;
    for (CalculatorCoin coin : CalculatorCoins) {
        if (services.bitfinex.isEmpty()) {
            m_figures.prices[coinIndex(coin)] = tickerFailed(coin, T::NoAddress);
            continue;
        }
        sent = true;
        WebRequest request;
        request.address = ProfitServices::address(services.bitfinex, tickerPath(coin));
        // The coin is captured by value because the answer comes after the loop variable is gone;
        // until then the previous price stays in m_figures.
        m_round->fetch(request, [this, coin](const WebAnswer& answer) {
            m_figures.prices[coinIndex(coin)] = readTicker(coin, answer);
            emit figuresChanged();
        });
    }
    if (services.pool.isEmpty()) {
        m_figures.yields.fill(poolFailed(T::NoAddress));
    } else {
        sent = true;
        WebRequest request;
        request.address = ProfitServices::address(services.pool, poolPath());
        m_round->fetch(request, [this](const WebAnswer& answer) {
            m_figures.yields = readPoolPage(answer);
            emit figuresChanged();
        });
    }
    if (!sent) {
        // Nothing went out: the round ends all the same, after the caller returns.
        emit figuresChanged();
        QMetaObject::invokeMethod(this, &CalculatorSources::finish, Qt::QueuedConnection);
    } else if (services.bitfinex.isEmpty() || services.pool.isEmpty()) {
        // Announces the missing-address failures written above without waiting for the other
        // service's answer.
        emit figuresChanged();
    }
}

void CalculatorSources::finish()
{
    // Cleared before the signal, so a slot on finished() can call refresh() again and start a new
    // round.
    m_running = false;
    emit finished();
}
