// rigagent: simulates many rig agents, each on its own connection to the
// monitor. Also the load generator of the benchmarks (--flood).

#include "agent/farm.h"
#include "agent/options.h"

#include <asio/io_context.hpp>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// One socket per rig: 10,000 rigs need far more than the usual 1024 files.
void raiseFileLimit(int rigs)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t needed = rlim_t(rigs) + 64;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed)
        std::fprintf(stderr, "rigagent\topen-file limit %llu is below the %llu that %d rigs need\n",
                     static_cast<unsigned long long>(limit.rlim_cur), static_cast<unsigned long long>(needed),
                     rigs);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const OptionsResult parsed = parseOptions(args);
    if (parsed.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "rigagent: %s\n%s", parsed.error.c_str(), usageText().c_str());
        return 2;
    }
    const AgentOptions& options = *parsed.options;
    raiseFileLimit(options.rigs);

    asio::io_context io(1);
    Farm farm(io, options);
    farm.start();
    io.run();
    return 0;
}
