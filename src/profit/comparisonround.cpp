#include "profit/comparisonround.h"

#include "profit/profitservices.h"
#include "profit/sourcetexts.h"

ComparisonRound::ComparisonRound(WebClient& web, QObject* parent)
    : QObject(parent), m_rates(web), m_coins(web)
{
    connect(&m_rates, &FetchRound::finished, this, &ComparisonRound::askCalculator);
    connect(&m_coins, &FetchRound::finished, this, [this] {
        m_running = false;
        emit finished();
    });
}

void ComparisonRound::start(const ProfitServices& services, const Comparison::Plan& plan)
{
    m_rates.cancel();
    m_coins.cancel();
    m_plan = plan;
    m_whattomine = services.whattomine;
    m_secret = services.fixerKey;
    m_usdInCny.reset();
    m_results.clear();
    m_failures.clear();
    m_running = true;

    WebRequest request;
    request.address = services.fixerAddress(MarketSources::ratesPath());
    m_rates.fetch(request, [this](const WebAnswer& answer) {
        const Reading<double> rates = MarketSources::readRates(answer);
        m_usdInCny = rates.value;
        if (!rates.value)
            fail(SourceTexts::Fixer, {}, rates.reason);
    });
}

bool ComparisonRound::converted() const
{
    return Comparison::toUsd(m_plan.electricityCny, m_usdInCny).has_value();
}

void ComparisonRound::askCalculator()
{
    const double electricity = Comparison::requestedElectricity(m_plan, m_usdInCny);
    const std::optional<double> hardware = Comparison::toUsd(m_plan.hardwareCny, m_usdInCny);
    const bool costCounts = converted();
    // Columns in the plan's order, whatever order the answers come in.
    m_results = QList<Comparison::CoinResult>(m_plan.coins.size());
    for (qsizetype index = 0; index < m_plan.coins.size(); ++index) {
        const Comparison::CoinSetup& setup = m_plan.coins.at(index);
        WebRequest request;
        request.address = ProfitServices::address(m_whattomine, Comparison::requestPath(setup, electricity));
        m_coins.fetch(request,
                      [this, index, code = setup.coin, hardware, costCounts](const WebAnswer& answer) {
                          const Reading<MarketSources::CoinCalculation> calculation =
                              MarketSources::readCoinCalculation(answer);
                          if (!calculation.value) {
                              fail(SourceTexts::Whattomine, code, calculation.reason);
                              return;
                          }
                          QStringList missing;
                          if (!calculation.value->rewards)
                              missing << QStringLiteral("estimated_rewards");
                          if (!calculation.value->revenue)
                              missing << QStringLiteral("revenue");
                          if (!calculation.value->cost)
                              missing << QStringLiteral("cost");
                          if (!calculation.value->profit)
                              missing << QStringLiteral("profit");
                          if (!missing.isEmpty())
                              fail(SourceTexts::Whattomine, code,
                                   SourceTexts::NoFigure.arg(missing.join(QStringLiteral(", "))));
                          m_results[index] = Comparison::result(*calculation.value, hardware, costCounts);
                      });
    }
}

void ComparisonRound::fail(const QString& service, const QString& item, const QString& reason)
{
    m_failures.append({service, item, MarketSources::withoutSecret(reason, m_secret)});
}
