/*
 * Declares the slots Qt Test runs; each _data slot supplies its namesake's rows.
 */
#pragma once

#include <QObject>

class CalculatorSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void ticker_data();
    void ticker();
    void poolPage_data();
    void poolPage();
    void fetchesAllAtOnce();
    void noAddress();
};
