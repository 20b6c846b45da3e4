#pragma once

#include "base/prompter.h"

class MonitorService;
class RunLog;

// Without a window nobody can answer a question: messages go to stderr and
// questions are answered yes, since the operator's own command asked for them.
class HeadlessPrompter final : public Prompter {
public:
    void inform(const QString& title, const QString& text) override;
    void warn(const QString& title, const QString& text) override;
    void ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer) override;
};

// Prints every run-log entry to stdout as it is added.
void echoRunLogToStdout(RunLog& log);

// Prints the link's and the registry's counters to stderr once a second, one
// line of name=value pairs, so that a benchmark reads them from the monitor.
void printStatsEverySecond(MonitorService& service);
