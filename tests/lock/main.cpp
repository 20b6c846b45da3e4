#include "tst_lockwindows.h"
#include "tst_restorepassword.h"

#include <QApplication>
#include <QTest>

// Two suites in one executable: the password store, then its windows.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    {
        RestorePasswordTest store;
        failures += QTest::qExec(&store, argc, argv);
    }
    {
        LockWindowsTest windows;
        failures += QTest::qExec(&windows, argc, argv);
    }
    return failures;
}
