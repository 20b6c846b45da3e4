#include "tst_alarmpopup.h"
#include "tst_alarmsettingswindow.h"

#include <QApplication>
#include <QTest>

// Two suites in one executable: the settings window, then the popup.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    {
        AlarmSettingsWindowTest window;
        failures += QTest::qExec(&window, argc, argv);
    }
    {
        AlarmPopupTest popup;
        failures += QTest::qExec(&popup, argc, argv);
    }
    return failures;
}
