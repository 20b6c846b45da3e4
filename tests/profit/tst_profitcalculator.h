/*
 * Declares the calculator's tests as private slots; QTest feeds each one from its _data slot,
 * where present.
 */
#pragma once

#include <QObject>

class ProfitCalculatorTest : public QObject {
    Q_OBJECT
private slots:
    void rig_data();
    void rig();
    void incomes();
    void figureTexts_data();
    void figureTexts();
    void enteredFigure_data();
    void enteredFigure();
    void calculate_data();
    void calculate();
    void currentIncomes();
};
