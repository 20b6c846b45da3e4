#pragma once

struct CommandLineOptions;
class SingleInstance;

// Builds the window on the shared core and runs the event loop.
int runWindow(const CommandLineOptions& options, SingleInstance& instance);
// A second start with a window: the message, then the running one comes forward.
int runSecondInstance(SingleInstance& instance);
