#include "tst_settingswindow.h"

#include <QApplication>
#include <QTest>

// The configuration windows, with real widget events on the offscreen platform.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    {
        SettingsWindowTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
