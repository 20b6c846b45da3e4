/*
 * Collects the market figures of one refresh from several web services. start() empties the
 * members and queues the requests; each answer's handler writes its own part of m_figures, m_bids
 * or m_bitcoin, or reports through fail(), and a failed one does not stop the others. Prices
 * quoted in bitcoin need two answers, so they wait until complete() multiplies them, after the
 * round has finished and before finished() goes out.
 */
#include "profit/priceyieldround.h"

#include "profit/profitservices.h"
#include "profit/sourcetexts.h"

PriceYieldRound::PriceYieldRound(WebClient& web, QObject* parent) : QObject(parent), m_round(web)
{
    connect(&m_round, &FetchRound::finished, this, &PriceYieldRound::complete);
}

void PriceYieldRound::start(const ProfitServices& services)
{
    using namespace MarketSources;
    // Cancelled before the members are emptied, because the handlers of a round still running
    // write to those same members.
    m_round.cancel();
    m_figures = {};
    m_bids.clear();
    m_bitcoin.reset();
    m_failures.clear();
    m_secret = services.fixerKey;

    const auto request = [](const QString& address) {
        WebRequest request;
        request.address = address;
        return request;
    };

    m_round.fetch(request(services.fixerAddress(ratesPath())), [this](const WebAnswer& answer) {
        const Reading<double> rates = readRates(answer);
        m_figures.usdInCny = rates.value;
        if (!rates.value)
            fail(SourceTexts::Fixer, {}, rates.reason);
    });
    // Bitcoin is not one of coins(), so it is asked for separately. The three coins priced on
    // bittrex depend on it: without this bid they get no price, even if their own bids came.
    m_round.fetch(request(ProfitServices::address(services.bittrex, marketPath(PriceYield::bitcoinMarket()))),
                  [this](const WebAnswer& answer) {
                      const Reading<double> bid = readMarket(answer);
                      m_bitcoin = bid.value;
                      if (!bid.value)
                          fail(SourceTexts::Bittrex, QStringLiteral("BTC"), bid.reason);
                  });
    for (const PriceYield::Coin& coin : PriceYield::coins()) {
        // Gives each coin an entry at once, so one without any answer still stands in the figures,
        // with nothing but nullopt in it.
        m_figures.coins.insert(coin.code, {});
        switch (coin.source) {
        case PriceYield::PriceSource::Bitfinex:
            // The handler may run after the loop has moved on, so it keeps its own copy of the
            // code.
            m_round.fetch(request(ProfitServices::address(services.bitfinex, tickerPath(coin.market))),
                          [this, code = coin.code](const WebAnswer& answer) {
                              const Reading<double> price = readTicker(answer);
                              m_figures.coins[code].price = price.value;
                              if (!price.value)
                                  fail(SourceTexts::Bitfinex, code, price.reason);
                          });
            break;
        case PriceYield::PriceSource::Bittrex:
            m_round.fetch(request(ProfitServices::address(services.bittrex, marketPath(coin.market))),
                          [this, code = coin.code](const WebAnswer& answer) {
                              const Reading<double> bid = readMarket(answer);
                              if (bid.value)
                                  m_bids.insert(code, *bid.value);
                              else
                                  fail(SourceTexts::Bittrex, code, bid.reason);
                          });
            break;
        case PriceYield::PriceSource::None:
            break;
        }
    }
    m_round.fetch(request(ProfitServices::address(services.whattomine, profitabilityPath())),
                  [this](const WebAnswer& answer) {
                      QStringList names;
                      for (const PriceYield::Coin& coin : PriceYield::coins())
                          names.append(coin.listedName);
                      const Reading<QHash<QString, ListedCoin>> list = readProfitability(answer, names);
                      // Without the list there is one failure for the service, not one per coin,
                      // and the nethash and rewards24 of the coins stay unset.
                      if (!list.value) {
                          fail(SourceTexts::Whattomine, {}, list.reason);
                          return;
                      }
                      for (const PriceYield::Coin& coin : PriceYield::coins()) {
                          const ListedCoin listed = list.value->value(coin.listedName);
                          PriceYield::CoinMarket& market = m_figures.coins[coin.code];
                          market.nethash = listed.nethash;
                          market.rewards24 = listed.rewards24;
                          // Reports at most one failure per coin, the first that applies: a coin
                          // that is not listed is not also reported for its figures.
                          if (!listed.listed)
                              fail(SourceTexts::Whattomine, coin.code, SourceTexts::NoCoin);
                          else if (!listed.rewards24)
                              fail(SourceTexts::Whattomine, coin.code,
                                   SourceTexts::NoFigure.arg(QStringLiteral("estimated_rewards24")));
                          else if (!listed.nethash)
                              fail(SourceTexts::Whattomine, coin.code,
                                   SourceTexts::NoFigure.arg(QStringLiteral("nethash")));
                      }
                  });
}

void PriceYieldRound::fail(const QString& service, const QString& item, const QString& reason)
{
    // The failures of the round pass through here, so the key is cut out before a reason is stored
    // and readers of failures() need not do it.
    m_failures.append({service, item, MarketSources::withoutSecret(reason, m_secret)});
}

void PriceYieldRound::complete()
{
    for (const PriceYield::Coin& coin : PriceYield::coins()) {
        if (coin.source == PriceYield::PriceSource::Bittrex) {
            // A bid of 0.005 with bitcoin at 40000 USDT gives 200 dollars; if either is missing
            // the price is nullopt.
            const auto bid = m_bids.constFind(coin.code);
            m_figures.coins[coin.code].price =
                PriceYield::viaBitcoin(bid == m_bids.cend() ? std::nullopt : std::optional(*bid), m_bitcoin);
        }
    }
    emit finished();
}
