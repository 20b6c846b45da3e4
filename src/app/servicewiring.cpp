#include "app/servicewiring.h"

#include "app/demorigs.h"
#include "riglink/monitorservice.h"

void wireDemoRigs(MonitorService& service, DemoRigs& demo, quint16 requestedPort)
{
    QObject::connect(&service, &MonitorService::runningChanged, &demo, [&service, &demo](bool running) {
        if (running)
            demo.start(service.port());
    });
    // With a fixed port the rigs may start at once and connect when the
    // operator starts the service, as real agents do.
    if (requestedPort != 0)
        demo.start(requestedPort);
}
