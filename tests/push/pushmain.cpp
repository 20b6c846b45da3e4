#include "tst_dailycap.h"
#include "tst_pushchannel.h"

#include <QCoreApplication>
#include <QTest>

// The day's count, then the push channel against the loopback push service.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        DailyCapTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        PushChannelTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
