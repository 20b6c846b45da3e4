#pragma once

#include "profit/profitcontext.h"

#include <QWidget>

#include <array>

class ComparisonRound;
class FigureGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// "算力收益计算" (711 × 673): one coin's setup, or two side by side, asked
// of whattomine's calculator; output, income, electricity, profit per day,
// week and month and the payback of the hardware. Centred on the screen.
class ComparisonWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a new window; the front end keeps it to one.
    static ComparisonWindow* open(QWidget* parent, const ProfitContext& context);

    ComparisonRound& round() { return *m_round; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Group {
        QGroupBox* box;
        QComboBox* coin;
        QLineEdit* hashrate;
        QLabel* unit;
        QLineEdit* fee;
        QLineEdit* power;
    };

    ComparisonWindow(QWidget* parent, const ProfitContext& context);
    Group buildGroup(bool first, const QRect& geometry);
    void buildTable();
    void coinChosen(int group);
    void compareSwitched(bool on);
    void calculate();
    void showRunning(bool running);
    void showResults();

    ProfitContext m_context;
    ComparisonRound* m_round;
    std::array<Group, 2> m_groups{};
    QCheckBox* m_compare = nullptr;
    QLineEdit* m_hardware = nullptr;
    QLineEdit* m_electricity = nullptr;
    QPushButton* m_calculate = nullptr;
    FigureGrid* m_grid = nullptr;
    QLabel* m_status = nullptr;
};
