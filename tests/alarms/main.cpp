#include "tst_alarmrules.h"
#include "tst_alarmsettings.h"
#include "tst_gpureadings.h"

#include <QCoreApplication>
#include <QTest>

// The alarms' settings and texts, the GPU text readers, then the rules fed by a registry.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        AlarmSettingsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        GpuReadingsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        AlarmRulesTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
