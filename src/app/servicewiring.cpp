#include "app/servicewiring.h"

#include "app/demorigs.h"
#include "console/maintimers.h"
#include "riglink/monitorservice.h"

#include <QTimer>



void wireService(MonitorService& service, MainTimers& timers, DemoRigs* demo, quint16 requestedPort)
{
    QObject::connect(timers.silenceCheck, &QTimer::timeout, &service, [&service] { service.checkSilence(); });
    QObject::connect(&service, &MonitorService::runningChanged, &service, [&service, &timers, demo](bool running) {
        if (running) {
            timers.silenceCheck->start(MainTimers::SilenceCheckMs);
            if (demo)
                demo->start(service.port());
        } else {
            timers.silenceCheck->stop();
        }
    });
    // With a fixed port the rigs may start at once and connect when the
    // operator starts the service, as real agents do.
    if (demo && requestedPort != 0)
        demo->start(requestedPort);
}

