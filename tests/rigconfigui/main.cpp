#include "tst_coinswitchwindow.h"
#include "tst_fillwindows.h"

#include <QApplication>
#include <QTest>

// The settings window's smaller windows, driven through their controls offscreen.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    {
        CoinSwitchWindowTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        FillWindowsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
