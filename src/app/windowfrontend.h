#pragma once

struct CommandLineOptions;
class SingleInstance;

// Builds the window on the shared core and runs the event loop.
int runWindow(const CommandLineOptions& options, SingleInstance& instance);
