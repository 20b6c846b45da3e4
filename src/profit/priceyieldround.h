#pragma once

#include "profit/fetchround.h"
#include "profit/marketsources.h"
#include "profit/priceyield.h"

#include <QHash>
#include <QList>
#include <QObject>

struct ProfitServices;
class WebClient;

// One refresh of 理论收益: the rates, the ten prices (bitcoin's for the
// coins quoted in it) and the profitability list, all requested at once.
// finished() follows the last answer; figures() then holds what came and
// failures() names every figure that did not.
class PriceYieldRound : public QObject {
    Q_OBJECT
public:
    explicit PriceYieldRound(WebClient& web, QObject* parent = nullptr);

    // Drops a round still running and starts a new one.
    void start(const ProfitServices& services);
    bool isRunning() const { return m_round.isRunning(); }

    const PriceYield::MarketFigures& figures() const { return m_figures; }
    const QList<SourceFailure>& failures() const { return m_failures; }

signals:
    void finished();

private:
    void fail(const QString& service, const QString& item, const QString& reason);
    void complete();

    FetchRound m_round;
    PriceYield::MarketFigures m_figures;
    // Bids in bitcoin of the coins bittrex prices, and bitcoin's in USDT.
    QHash<QString, double> m_bids;
    std::optional<double> m_bitcoin;
    QList<SourceFailure> m_failures;
    QString m_secret; // the fixer key: kept out of every reason
};
