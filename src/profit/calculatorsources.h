#pragma once

#include "profit/profitcalculator.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class FetchRound;
class WebClient;
struct ProfitServices;
struct WebAnswer;

// One figure of a service: its value, or why there is none. The reason
// fields are empty with a value and before the first fetch.
struct SourceFigure {
    std::optional<double> value;
    QString service; // "bitfinex", "鱼池"
    QString item;    // "ZECUSD"; empty for the pool's page (its reasons name the coin)
    QString reason;

    bool failed() const { return !reason.isEmpty(); }
    // "bitfinex ZECUSD：<reason>".
    QString failure() const;
};

// The calculator's figures, by coinIndex(): the price in USD (bitfinex) and
// the coin one unit of hashrate earns per day (the pool's help page).
struct CalculatorFigures {
    std::array<SourceFigure, 3> prices;
    std::array<SourceFigure, 3> yields;
};

// What failed, one line per service and reason, in the order of the figures:
// "bitfinex ZECUSD、ETHUSD：<reason>", "鱼池：<reason>".
QStringList failureNotes(const CalculatorFigures& figures);

// Fetches the calculator's figures: the three tickers of bitfinex (v1) and
// the pool's help page, all four requests at once. Each answer replaces its
// figures as it comes (a failed one leaves none, and says why), so one slow
// or broken service holds back nothing else.
class CalculatorSources : public QObject {
    Q_OBJECT
public:
    // Beyond these a service's figure is no figure: no coin trades at ten
    // million USD, and no unit of hashrate earns a thousand coins a day.
    static constexpr double MaxPrice = 1e7;
    static constexpr double MaxYield = 1e3;

    static QString tickerPath(CalculatorCoin coin);
    static QString poolPath();
    // A ticker's answer: last_price as a JSON number or a string.
    static SourceFigure readTicker(CalculatorCoin coin, const WebAnswer& answer);
    // The help page's yields, by coinIndex().
    static std::array<SourceFigure, 3> readPoolPage(const WebAnswer& answer);

    explicit CalculatorSources(WebClient& web, QObject* parent = nullptr);

    // Starts a fetch of every figure; does nothing while one runs.
    void refresh(const ProfitServices& services);
    bool isRunning() const { return m_running; }
    const CalculatorFigures& figures() const { return m_figures; }

signals:
    // Some figures changed: an answer came.
    void figuresChanged();
    // The last answer of the fetch came.
    void finished();

private:
    void finish();

    FetchRound* m_round;
    CalculatorFigures m_figures;
    bool m_running = false;
};
