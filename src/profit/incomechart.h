#pragma once

#include "profit/profitcalculator.h"

#include <QChartView>

#include <array>
#include <optional>

class QBarSet;
class QValueAxis;

// The calculator's bar chart: the income of a day, a week and a month at the
// current hashrates, one bar per coin in each group in the coin's colour,
// its value written on it. A coin without an income shows neither bars nor
// values rather than a "$0" that looks like a result.
class IncomeChart : public QChartView {
    Q_OBJECT
public:
    explicit IncomeChart(QWidget* parent = nullptr);

    // The incomes of one day, by coinIndex().
    void setDailyIncomes(const std::array<std::optional<double>, 3>& daily);
    QBarSet* barSet(CalculatorCoin coin) const { return m_sets[coinIndex(coin)]; }

private:
    std::array<QBarSet*, 3> m_sets{};
    QValueAxis* m_money = nullptr;
};
