#include "tst_coinswitch.h"

#include <QCoreApplication>
#include <QTest>

// The configuration's logic: record, value lists, checks, loading and sending.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        CoinSwitchTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
