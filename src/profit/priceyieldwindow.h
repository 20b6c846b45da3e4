#pragma once

#include "profit/profitcontext.h"

#include <QHash>
#include <QWidget>

class FigureGrid;
class PriceYieldRound;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// "理论收益" (1017 × 750): ten coins with price, network hashrate and the
// farm's hashrate, the output and income they yield per day, week and month,
// and a status line naming the services that failed. Fetches when it opens
// and on 刷新; centred on the screen.
class PriceYieldWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a new window; the front end keeps it to one.
    static PriceYieldWindow* open(QWidget* parent, const ProfitContext& context);

    PriceYieldRound& round() { return *m_round; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct CoinControls {
        QLabel* price;
        QLabel* nethash;
        QLineEdit* hashrate;
        bool typed = false; // the operator typed a value: a refresh keeps it
    };

    PriceYieldWindow(QWidget* parent, const ProfitContext& context);
    void buildCoinGroup(int index, const QPoint& place);
    void buildTable();
    void refresh();
    void fillHashrates();
    void showRunning(bool running);
    void showFigures();
    void showYields();

    ProfitContext m_context;
    PriceYieldRound* m_round;
    QHash<QString, CoinControls> m_coins;
    FigureGrid* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_updated = nullptr;
    QPushButton* m_refresh = nullptr;
    bool m_haveFigures = false;
};
