#pragma once

#include "profit/calculatorsources.h"
#include "profit/gpumodeldata.h"
#include "profit/profitcalculator.h"
#include "profit/profitcontext.h"

#include <QStringList>
#include <QWidget>

#include <array>

class IncomeChart;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// "收益计算器" (844 × 801, menu 工具 → 收益计算): the coins' prices and
// yields, a chart of the income at the current hashrates, and the daily
// output and payback of a rig chosen by GPU model. Fetches its figures when
// it opens and on 刷新; a service that fails leaves "-" in its labels and
// its name and reason in the status line at the bottom, and the rest works.
class CalculatorWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a new window; the front end keeps it to one.
    // parent: the window it belongs to (its screen; closing with it).
    static CalculatorWindow* open(QWidget* parent, const ProfitContext& context);

    CalculatorSources& sources() { return *m_sources; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One coin's controls, top to bottom.
    struct CoinControls {
        QLabel* price = nullptr;
        QLabel* yield = nullptr;
        QLineEdit* current = nullptr;
        QLineEdit* power = nullptr;
        QLineEdit* hashrate = nullptr;
        QLabel* outputBar = nullptr;
        QLabel* paybackBar = nullptr;
    };

    explicit CalculatorWindow(const ProfitContext& context);
    void buildCoinGroups();
    void buildSourceLine();
    void buildRig();
    void buildResults();
    void fillCurrentHashrates();
    void loadModelData();

    void refresh();
    void showFigures();
    void fetchFinished();
    void updateChart();
    void chooseModel(const QString& model);
    void calculate();
    void showNotes();

    CoinControls& coin(CalculatorCoin c) { return m_coins[coinIndex(c)]; }

    ProfitContext m_context;
    CalculatorSources* m_sources;
    GpuModelData m_models;
    std::array<CoinControls, 3> m_coins;
    IncomeChart* m_chart = nullptr;
    QLabel* m_updated = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_version = nullptr;
    QComboBox* m_model = nullptr;
    QComboBox* m_cards = nullptr;
    QLineEdit* m_rigCost = nullptr;
    QLineEdit* m_electricity = nullptr;
    QLabel* m_bios = nullptr;
    QLabel* m_status = nullptr;
    // What the status line says: the services' failures, then 计算's.
    QStringList m_fetchNotes;
    QStringList m_calculationNotes;
};
