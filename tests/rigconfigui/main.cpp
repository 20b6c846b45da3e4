#include "tst_coinswitchwindow.h"
#include "tst_fillwindows.h"
#include "tst_seniorinput.h"
#include "tst_settingswindow.h"

#include <QApplication>
#include <QTest>

// The rig configuration's windows, one suite each.
int main(int argc, char** argv)
{
    // The offscreen screen is 800 × 600 by default; give it the size of an
    // operator's monitor so the windows open at their designed size.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + RIGMON_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    int failures = 0;
    {
        SettingsWindowTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        SeniorInputTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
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
