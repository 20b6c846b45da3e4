#include "tst_linkserver.h"
#include "tst_monitorservice.h"
#include "tst_protocol.h"
#include "tst_rigregistry.h"

#include <QCoreApplication>
#include <QTest>

// Four suites in one executable, from the wire format up to the service.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        ProtocolTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        RigRegistryTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        LinkServerTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        MonitorServiceTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
