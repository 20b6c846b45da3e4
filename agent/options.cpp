/*
 * Turns the command line into an AgentOptions, or into a help request or an error text.
 * parseOptions looks each name up in one of two tables: flags point at a bool, valued options at a
 * setter that checks the text and returns an error message, empty on success. The loop stops at
 * the first problem, and the options are handed over only after the whole line and the card and
 * coin combination have passed. Numbers must fill their whole argument, so trailing characters are
 * refused.
 */
#include "agent/options.h"

#include "agent/coins.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr int MaxRigs = 50000; // the local port range toward one monitor is the real bound
// One week, 604,800 seconds, the upper limit for the options given in seconds.
constexpr double MaxSeconds = 7 * 24 * 3600.0;

std::optional<long long> parseInteger(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "12x" parses as 12 with ptr short
    // of the end and is refused here. A value too large for long long sets ec.
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

std::optional<double> parseSeconds(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    // The fixed format takes no exponent: "1e3" stops at the "e" and is refused. "inf" and "nan"
    // do parse, which is why isfinite is checked below.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Characters that would break the status line or the record around the name.
bool isSafeNamePrefix(const std::string& text)
{
    // The limit counts bytes, so a name in Chinese characters reaches it sooner.
    if (text.empty() || text.size() > 32)
        return false;
    for (const char c : text) {
        // Unsigned, so that the bytes of UTF-8 characters, 0x80 and up, pass the blank and control
        // test.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || std::string_view("<>{}%!:|/\\").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string setCoins(AgentOptions& options, const std::string& value)
{
    // The list replaces the default instead of adding to it, and a repeated --coins replaces the
    // earlier one.
    options.coins.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        // For "eth,zec" the first piece is 0 to 3 and the second starts at 4. Without a further
        // comma the length is huge and substr cuts it to the rest of the text. An empty piece, as
        // in "ETH,", fails as an unknown coin; duplicates are kept.
        const std::string coin = upper(value.substr(start, comma - start));
        if (!findMainCoin(coin))
            return "--coins: unknown coin \"" + coin + "\" (known: ZEC, BTG, ETH, ETC, ETP, XMR)";
        options.coins.push_back(coin);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return {};
}

} // namespace

std::string usageText()
{
    // The defaults and limits named in this text are typed by hand, so keep them in step when an
    // option changes.
    return "usage: rigagent [--host H] [--port N] [--rigs N] [--interval S] [--coins ETH,ZEC,...]\n"
           "                [--card A|N|mix] [--dual] [--name-prefix P] [--silent-after S]\n"
           "                [--drop-after S] [--update-dir DIR] [--update-unverified]\n"
           "                [--update-damage] [--flood] [--stats]\n"
           "Simulates N rig agents, each on its own connection to the monitor.\n"
           "  --host H          monitor address (default 127.0.0.1)\n"
           "  --port N          monitor link port (default 4489)\n"
           "  --rigs N          number of rigs (default 1)\n"
           "  --interval S      seconds between status lines, fractions allowed (default 10)\n"
           "  --coins LIST      coins handed out in turn: ZEC BTG ETH ETC ETP XMR (default ETH)\n"
           "  --card A|N|mix    GPU vendor of the rigs (default mix; XMR rigs are always A)\n"
           "  --dual            ETH and ETC rigs also mine a second coin\n"
           "  --name-prefix P   miner names are P0001, P0002, ... (default rig)\n"
           "  --silent-after S  stop sending after S seconds, keep the connections\n"
           "  --drop-after S    close every connection and exit after S seconds\n"
           "  --update-dir DIR  where downloaded updates go, per rig (default ./updates)\n"
           "  --update-unverified  like an agent before sha256 checks: ignore the command's\n"
           "                    sha256 and send no result line after a download\n"
           "  --update-damage   invert the middle byte of every downloaded file as it arrives,\n"
           "                    as if damaged on the way (a command's sha256 then refuses it)\n"
           "  --flood           send status lines back to back (peak load)\n"
           "  --stats           print connected rigs and lines per second to stderr\n"
           "Commands received are printed to stdout as: miner name, TAB, the line.\n";
}

OptionsResult parseOptions(const std::vector<std::string>& args)
{
    OptionsResult result;
    AgentOptions options;
    using Setter = std::function<std::string(const std::string&)>;
    // Makes a setter for an option in seconds. The target is captured by reference and must
    // outlive the table; min and name are copied because the name argument is gone once the setter
    // has been made.
    const auto seconds = [](std::optional<double>& target, double min, const std::string& name) {
        return [&target, min, name](const std::string& value) -> std::string {
            const auto parsed = parseSeconds(value);
            if (!parsed || *parsed < min || *parsed > MaxSeconds)
                return name + " needs a number of seconds, got \"" + value + "\"";
            target = *parsed;
            return {};
        };
    };
    // A separate optional, since the setter maker wants one; it also shows later whether
    // --interval was given at all.
    std::optional<double> interval;
    const std::map<std::string, Setter> valued = {
        {"--host",
         [&](const std::string& v) -> std::string {
             if (v.empty())
                 return "--host needs an address";
             options.host = v;
             return {};
         }},
        {"--port",
         [&](const std::string& v) -> std::string {
             const auto n = parseInteger(v);
             // The value is still a long long here, so 70000 is refused by the range check instead
             // of wrapping in the cast to 16 bits.
             if (!n || *n < 1 || *n > 65535)
                 return "--port needs a port number 1-65535, got \"" + v + "\"";
             options.port = std::uint16_t(*n);
             return {};
         }},
        {"--rigs",
         [&](const std::string& v) -> std::string {
             const auto n = parseInteger(v);
             if (!n || *n < 1 || *n > MaxRigs)
                 return "--rigs needs a number 1-" + std::to_string(MaxRigs) + ", got \"" + v + "\"";
             options.rigs = int(*n);
             return {};
         }},
        {"--interval", seconds(interval, 0.001, "--interval")},
        {"--coins",
         [&](const std::string& v) {
             return setCoins(options, v);
         }},
        {"--card",
         [&](const std::string& v) -> std::string {
             // Upper-cased first, so "a", "Mix" and "MIX" are accepted.
             const std::string u = upper(v);
             if (u == "A")
                 options.card = CardChoice::Amd;
             else if (u == "N")
                 options.card = CardChoice::Nvidia;
             else if (u == "MIX")
                 options.card = CardChoice::Mix;
             else
                 return "--card needs A, N or mix, got \"" + v + "\"";
             return {};
         }},
        {"--name-prefix",
         [&](const std::string& v) -> std::string {
             if (!isSafeNamePrefix(v))
                 return "--name-prefix needs 1-32 characters without blanks or any of <>{}%!:|/\\";
             options.namePrefix = v;
             return {};
         }},
        {"--silent-after", seconds(options.silentAfter, 0, "--silent-after")},
        {"--drop-after", seconds(options.dropAfter, 0, "--drop-after")},
        {"--update-dir",
         [&](const std::string& v) -> std::string {
             if (v.empty())
                 return "--update-dir needs a folder";
             options.updateDir = v;
             return {};
         }},
    };
    // The pointers lead into the local options object, which therefore has to stay in place until
    // parsing is done.
    const std::map<std::string, bool*> flags = {{"--dual", &options.dual},
                                                {"--flood", &options.flood},
                                                {"--stats", &options.stats},
                                                {"--update-unverified", &options.updateUnverified},
                                                {"--update-damage", &options.updateDamage}};

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits at the first "=" only, so a value may contain more of them. "--host=" counts as
        // given but empty, and is then refused by the setter, not by the missing value check.
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "-h") {
            // Help ends parsing at once, so mistakes further along the line go unreported; one
            // before it is reported instead.
            result.help = true;
            return result;
        }
        if (const auto flag = flags.find(name); flag != flags.end()) {
            if (value) {
                result.error = name + " takes no value";
                return result;
            }
            *flag->second = true;
            continue;
        }
        const auto setter = valued.find(name);
        if (setter == valued.end()) {
            result.error = "unknown option \"" + name + "\"";
            return result;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                result.error = name + " needs a value";
                return result;
            }
            // The next argument is taken as it stands, even when it starts with "--": "--host
            // --flood" sets the host to "--flood". Advancing i keeps it from being read as an
            // option too.
            value = args[++i];
        }
        if (std::string error = setter->second(*value); !error.empty()) {
            result.error = std::move(error);
            return result;
        }
    }
    // Without --interval the default in AgentOptions stays.
    if (interval)
        options.interval = *interval;
    // Checked after the loop so that the order of --card and --coins makes no difference.
    if (options.card == CardChoice::Nvidia) {
        bool anyOther = false;
        // setCoins stores only names that findMainCoin knows, so the pointer is not null for them;
        // a default coin has to meet the same condition. One coin that isn't amdOnly is enough:
        // "XMR,ETH" with card N passes.
        for (const std::string& coin : options.coins)
            anyOther = anyOther || !findMainCoin(coin)->amdOnly;
        if (!anyOther) {
            result.error = "XMR does not run on NVIDIA rigs: give --coins another coin or --card A/mix";
            return result;
        }
    }
    // Set last, so a result that carries an error has no options. The setters and flag pointers
    // still refer to the moved-from object and must not be used after this.
    result.options = std::move(options);
    return result;
}
