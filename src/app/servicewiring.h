#pragma once

#include <QtGlobal>

class DemoRigs;
class MainTimers;
class MonitorService;

// Drives the silence check from 时钟_僵死检查 while the service runs, and
// starts the demo rigs (if any) once a port is known.
void wireService(MonitorService& service, MainTimers& timers, DemoRigs* demo, quint16 requestedPort);
