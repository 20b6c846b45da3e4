#include "profit/incomechart.h"

#include "profit/calculatortexts.h"
#include "profit/coinlogo.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QValueAxis>

#include <algorithm>

namespace T = CalculatorTexts;

namespace {
const QColor ValueColour(0x30, 0x30, 0x30);
// Room above the tallest bar for its value.
constexpr double Headroom = 1.25;
// The values of three bars side by side fit above them at this size.
constexpr int ValuePixels = 10;
constexpr qreal BarWidth = 0.9;
} // namespace

IncomeChart::IncomeChart(QWidget* parent) : QChartView(parent)
{
    // The view made a chart of its own: it is the one to fill. setChart()
    // would hand that one back to nobody, and it would never be freed.
    QChart* chart = this->chart();
    chart->setTitle(T::ChartTitle);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 0, 4, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The chart is wide and low: the legend goes beside the bars.
    chart->legend()->setAlignment(Qt::AlignRight);

    auto* series = new QBarSeries;
    for (CalculatorCoin coin : CalculatorCoins) {
        auto* set = new QBarSet(coinName(coin));
        set->setColor(CoinLogo::colour(coinName(coin)));
        set->setBorderColor(CoinLogo::colour(coinName(coin)));
        set->setLabelColor(ValueColour);
        QFont labelFont = set->labelFont();
        labelFont.setPixelSize(ValuePixels);
        set->setLabelFont(labelFont);
        set->append({0.0, 0.0, 0.0});
        series->append(set);
        m_sets[coinIndex(coin)] = set;
    }
    series->setBarWidth(BarWidth);
    series->setLabelsVisible(true);
    series->setLabelsFormat(T::ChartValueFormat);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Values are rounded to cents before they are drawn; this only keeps
    // large sums from turning into exponent form.
    series->setLabelsPrecision(12);
    chart->addSeries(series);

    auto* time = new QBarCategoryAxis;
    time->append({T::PerDay, T::PerWeek, T::PerMonth});
    time->setTitleText(T::TimeAxis);
    chart->addAxis(time, Qt::AlignBottom);
    series->attachAxis(time);

    m_money = new QValueAxis;
    m_money->setTitleText(T::MoneyAxis);
    m_money->setLabelFormat(QStringLiteral("%.0f"));
    m_money->setRange(0, 1);
    chart->addAxis(m_money, Qt::AlignLeft);
    series->attachAxis(m_money);

    setRenderHint(QPainter::Antialiasing);
}

void IncomeChart::setDailyIncomes(const std::array<std::optional<double>, 3>& daily)
{
    double highest = 0;
    for (CalculatorCoin coin : CalculatorCoins) {
        QBarSet* set = m_sets[coinIndex(coin)];
        const std::optional<double> income = daily[coinIndex(coin)];
        const ProfitCalculator::Incomes sums = ProfitCalculator::incomes(income.value_or(0));
        const double values[] = {sums.day, sums.week, sums.month};
        for (int i = 0; i < 3; ++i) {
            set->replace(i, ProfitCalculator::roundedMoney(values[i]));
            highest = std::max(highest, set->at(i));
        }
        set->setLabelColor(income ? ValueColour : QColor(Qt::transparent));
    }
    m_money->setLabelFormat(highest < 10 ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));
    m_money->setRange(0, highest > 0 ? highest * Headroom : 1);
    m_money->applyNiceNumbers();
}
