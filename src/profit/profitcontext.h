#pragma once

#include <QString>

class Prompter;
class RigRegistry;
class RunLog;
class Settings;
class WebClient;

// What the profit tools work with: the settings (service addresses), the
// program's web client, the registry (the farm's hashrates per coin), the
// run log and messages, and the program folder (the GPU model data file).
struct ProfitContext {
    Settings& settings;
    WebClient& web;
    const RigRegistry& registry;
    RunLog& runLog;
    Prompter& prompter;
    QString dataFolder;
};
