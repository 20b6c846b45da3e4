/*
 * Gathers what one comparison needs from two services and turns it into result columns. start()
 * resets the state and sends the rates request and one calculator request per coin through the
 * same FetchRound; the readers only store what came or record a failure. When the last answer is
 * in, conclude() combines rate and answers, so the order of arrival does not matter.
 */
#include "profit/comparisonround.h"

#include "profit/profitservices.h"
#include "profit/sourcetexts.h"

ComparisonRound::ComparisonRound(WebClient& web, QObject* parent) : QObject(parent), m_fetch(web)
{
    connect(&m_fetch, &FetchRound::finished, this, &ComparisonRound::conclude);
}

void ComparisonRound::start(const ProfitServices& services, const Comparison::Plan& plan)
{
    // Must come before the state is replaced: a reader of the old round would write by its index
    // into the new round's answers.
    m_fetch.cancel();
    m_plan = plan;
    m_whattomine = services.whattomine;
    m_secret = services.fixerKey;
    m_usdInCny.reset();
    // One empty slot per coin, so that a reader can store at its index whichever answer comes
    // first.
    m_answers = QList<std::optional<MarketSources::CoinCalculation>>(plan.coins.size());
    m_results.clear();
    m_failures.clear();
    m_running = true;

    WebRequest request;
    request.address = services.fixerAddress(MarketSources::ratesPath());
    m_fetch.fetch(request, [this](const WebAnswer& answer) {
        const Reading<double> rates = MarketSources::readRates(answer);
        m_usdInCny = rates.value;
        if (!rates.value)
            fail(SourceTexts::Fixer, {}, rates.reason);
    });
    for (qsizetype index = 0; index < plan.coins.size(); ++index)
        askCalculator(index, plan.electricityCny);
}

void ComparisonRound::askCalculator(qsizetype index, double electricityCny)
{
    const Comparison::CoinSetup& setup = m_plan.coins.at(index);
    WebRequest request;
    request.address = ProfitServices::address(m_whattomine, Comparison::requestPath(setup, electricityCny));
    m_fetch.fetch(request, [this, index, code = setup.coin](const WebAnswer& answer) {
        const Reading<MarketSources::CoinCalculation> calculation =
            MarketSources::readCoinCalculation(answer);
        if (!calculation.value) {
            fail(SourceTexts::Whattomine, code, calculation.reason);
            return;
        }
        // A missing figure is reported but does not discard the answer: without "cost" alone, one
        // failure names it and the calculation is still stored below.
        QStringList missing;
        if (!calculation.value->rewards)
            missing << QStringLiteral("estimated_rewards");
        if (!calculation.value->revenue)
            missing << QStringLiteral("revenue");
        if (!calculation.value->cost)
            missing << QStringLiteral("cost");
        if (!missing.isEmpty())
            fail(SourceTexts::Whattomine, code,
                 SourceTexts::NoFigure.arg(missing.join(QStringLiteral(", "))));
        m_answers[index] = calculation.value;
    });
}

void ComparisonRound::conclude()
{
    const std::optional<double> hardware = Comparison::toUsd(m_plan.hardwareCny, m_usdInCny);
    // Columns in the plan's order, whatever order the answers came in.
    m_results = QList<Comparison::CoinResult>(m_plan.coins.size());
    // A coin without an answer keeps a default result, so indexes still match the plan's coins.
    for (qsizetype index = 0; index < m_answers.size(); ++index) {
        if (m_answers.at(index))
            m_results[index] = Comparison::result(*m_answers.at(index), hardware, m_usdInCny);
    }
    // Cleared before the signal, so a slot already sees isRunning() as false.
    m_running = false;
    emit finished();
}

void ComparisonRound::fail(const QString& service, const QString& item, const QString& reason)
{
    // Reasons end up in the status line, its tooltip and the run log, so the fixer key is handed
    // to withoutSecret() before they are stored.
    m_failures.append({service, item, MarketSources::withoutSecret(reason, m_secret)});
}
