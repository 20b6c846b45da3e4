#pragma once

#include <QtGlobal>

class DemoRigs;
class MonitorService;

// Starts the demo rigs with the service, pointed at the port it listens on.
void wireDemoRigs(MonitorService& service, DemoRigs& demo, quint16 requestedPort);
