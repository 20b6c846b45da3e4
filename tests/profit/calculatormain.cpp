#include "tst_calculatorsources.h"
#include "tst_gpumodeldata.h"
#include "tst_profitcalculator.h"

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
    {
        ProfitCalculatorTest calculator;
        failures += QTest::qExec(&calculator, argc, argv);
    }
    {
        CalculatorSourcesTest sources;
        failures += QTest::qExec(&sources, argc, argv);
    }
    return failures;
}
