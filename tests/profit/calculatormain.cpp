#include "tst_gpumodeldata.h"

#include <QCoreApplication>
#include <QTest>

// The calculator without its window: the data file, the sums, the services.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        GpuModelDataTest data;
        failures += QTest::qExec(&data, argc, argv);
    }
    return failures;
}
