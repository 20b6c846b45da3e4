#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CardChoice { Amd, Nvidia, Mix };

// The command line of rigagent.
struct AgentOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 4489;
    int rigs = 1;
    double interval = 10.0; // seconds between status lines
    std::vector<std::string> coins{"ETH"};
    CardChoice card = CardChoice::Mix;
    bool dual = false;
    std::string namePrefix = "rig";
    std::optional<double> silentAfter; // seconds after start
    std::optional<double> dropAfter;
    std::string updateDir = "./updates";
    bool updateUnverified = false; // as agents before the sha256 item: ignore it, no result line
    bool updateDamage = false;     // spoil one byte of every downloaded body, for the monitor's tests
    bool flood = false;
    bool stats = false;
};

struct OptionsResult {
    std::optional<AgentOptions> options; // unset on error or help
    std::string error;                   // why the command line was refused
    bool help = false;
};

// Parses the arguments after the program name. Accepts "--name value" and
// "--name=value".
OptionsResult parseOptions(const std::vector<std::string>& args);
std::string usageText();
