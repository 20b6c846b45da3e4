#include "tst_updatefile.h"
#include "tst_updateserver.h"
#include "tst_updatewire.h"

#include <QCoreApplication>
#include <QTest>

// The update file, its wire, then the port serving it to rigs over loopback.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        UpdateFileTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        UpdateWireTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        UpdateServerTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
