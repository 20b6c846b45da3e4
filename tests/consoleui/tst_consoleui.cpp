#include "tst_consoleui.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    // The offscreen screen is 800 × 600 by default; give it the size of an
    // operator's monitor so the window opens at its designed size.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + RIGMON_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    TestConsoleUi tests;
    return QTest::qExec(&tests, argc, argv);
}
