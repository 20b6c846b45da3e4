#pragma once

#include "profit/comparison.h"
#include "profit/fetchround.h"
#include "profit/marketsources.h"

#include <QList>
#include <QObject>

#include <optional>

struct ProfitServices;
class WebClient;

// One 计算 of 算力收益计算: fixer's rates (the entries are in yuan, the
// calculator works in dollars) and whattomine's calculation of each coin go
// out together, so a silent service costs one time limit, not two. The
// calculator is given the electricity price as typed, in yuan: its cost
// comes back in yuan and the rate turns it into dollars. finished() follows
// the last answer.
class ComparisonRound : public QObject {
    Q_OBJECT
public:
    explicit ComparisonRound(WebClient& web, QObject* parent = nullptr);

    // Drops a round still running and starts a new one.
    void start(const ProfitServices& services, const Comparison::Plan& plan);
    bool isRunning() const { return m_running; }

    const Comparison::Plan& plan() const { return m_plan; }
    std::optional<double> usdInCny() const { return m_usdInCny; }
    // The column of each coin of the plan, in its order.
    const QList<Comparison::CoinResult>& results() const { return m_results; }
    const QList<SourceFailure>& failures() const { return m_failures; }

signals:
    void finished();

private:
    void askCalculator(qsizetype index, double electricityCny);
    void conclude();
    void fail(const QString& service, const QString& item, const QString& reason);

    FetchRound m_fetch;
    QString m_whattomine;
    QString m_secret;
    Comparison::Plan m_plan;
    std::optional<double> m_usdInCny;
    // Each coin's answer as it came; the columns are made once the rate is known too.
    QList<std::optional<MarketSources::CoinCalculation>> m_answers;
    QList<Comparison::CoinResult> m_results;
    QList<SourceFailure> m_failures;
    bool m_running = false;
};
