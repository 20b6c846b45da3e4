#include "tst_coinswitch.h"
#include "tst_config.h"
#include "tst_loading.h"
#include "tst_senior.h"
#include "tst_wallets.h"

#include <QCoreApplication>
#include <QTest>

// The configuration's logic: record, wallets, checks, the grid's model,
// loading and sending, advanced options, coin switch and fill lines.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        RigConfigTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        WalletCheckTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        ConfigLoadingTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        SeniorCheckTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        CoinSwitchTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
