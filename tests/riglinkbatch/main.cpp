#include "tst_batchagents.h"
#include "tst_commandbatch.h"

#include <QCoreApplication>
#include <QTest>

// Two suites in one executable: the engine alone, then against real agents.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        CommandBatchTest engine;
        failures += QTest::qExec(&engine, argc, argv);
    }
    {
        BatchAgentsTest agents;
        failures += QTest::qExec(&agents, argc, argv);
    }
    return failures;
}
