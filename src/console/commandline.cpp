/*
 * Turns the argument list into a CommandLineOptions, or into a refusal with a text for the
 * operator. QCommandLineParser splits the arguments; then small helpers check the values, giving
 * nothing for bad input, and the first problem found ends the work through failed(). Help and
 * version are answered before option values are looked at. Order matters among the ports: the
 * metrics port is compared with the link and update ports, so it comes after both, and the metrics
 * address relies on the metrics flag already being set.
 */
#include "console/commandline.h"

#include "console/consoletexts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A whole decimal number in [0, max]; no signs, no other bases.
std::optional<int> boundedNumber(const QString& text, int max)
{
    // Nine digits at most keeps the value at 999999999 or less, which fits an int, so toInt()
    // below cannot overflow. Leading zeros count as digits: "007" gives 7.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    // Checked by hand because toInt() alone would also take a sign or surrounding spaces, and
    // QChar::isDigit() would take digits of other scripts.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int number = text.toInt();
    if (number > max)
        return std::nullopt;
    return number;
}

// An IP address as written: IPv4 in four dotted parts (no "127.1"), or IPv6.
std::optional<QHostAddress> ipAddress(const QString& text)
{
    // QHostAddress accepts short IPv4 forms, so text without a colon must first pass this stricter
    // test. split() keeps empty parts, so "1..2.3" has four parts and fails on the empty one;
    // "0001" fails on its length. Text with a colon is left to setAddress() alone.
    if (!text.contains(u':')) {
        const QStringList parts = text.split(u'.');
        if (parts.size() != 4 || !std::all_of(parts.begin(), parts.end(), [](const QString& part) {
                return part.size() <= 3 && boundedNumber(part, 255).has_value();
            }))
            return std::nullopt;
    }
    QHostAddress address;
    if (!address.setAddress(text))
        return std::nullopt;
    return address;
}

// Why the parser refused the arguments, in the operator's language (the
// parser's own text is English): an unknown option, a switch given a value
// ("--start=1"), or else the last option lacks its value.
QString parseError(const QCommandLineParser& parser, const QStringList& arguments,
                   const QStringList& switches)
{
    // The parser reports names without their dashes, so two are put in front even when the
    // operator typed one.
    if (!parser.unknownOptionNames().isEmpty())
        return ConsoleTexts::ErrorUnknownOption.arg(u"--"_s + parser.unknownOptionNames().constFirst());
    // Skips the program's own path, which may contain "=" too.
    for (const QString& argument : arguments.mid(1)) {
        // For "--start=1" name is "--start" and bare is "start", which is found among the
        // switches; the message then quotes the name without the value.
        const QString name = argument.section(u'=', 0, 0);
        const QString bare = name.mid(name.startsWith(u"--") ? 2 : 1);
        if (argument.contains(u'=') && switches.contains(bare))
            return ConsoleTexts::ErrorUnexpectedValue.arg(name);
    }
    return ConsoleTexts::ErrorMissingValue.arg(arguments.constLast());
}

// A time span back from now: a whole number and m, h or d ("24h"), up to ten years.
std::optional<qint64> timeSpan(const QString& text)
{
    if (text.size() < 2)
        return std::nullopt;
    const QChar unit = text.back().toLower();
    // An unknown unit gets scale 0, which the test below refuses. The 64-bit type matters for the
    // product: 5256000 with unit d would be far beyond an int.
    const qint64 scale = unit == u'm' ? 60 : unit == u'h' ? 3600 : unit == u'd' ? 86400 : 0;
    // 3650 * 1440 is ten years in minutes, the smallest unit, so this limit alone is enough for m.
    // For h and d the product decides: "3651d" passes here but gives 315446400 seconds, above the
    // 315360000 allowed. "24h" gives 24 * 3600 = 86400.
    const auto count = boundedNumber(text.chopped(1), 3650 * 1440);
    if (scale == 0 || !count || *count == 0 || *count * scale > qint64(3650) * 86400)
        return std::nullopt;
    return *count * scale;
}

// Works on its own copy of the options. Fields read before the problem keep their values in the
// result, so only valid tells whether they may be used.
CommandLineOptions failed(CommandLineOptions options, QString error)
{
    options.valid = false;
    options.error = std::move(error);
    return options;
}

} // namespace

CommandLineOptions parseCommandLine(const QStringList& arguments, const QString& defaultDataDir)
{
    CommandLineOptions options;
    QCommandLineParser parser;
    // Makes "-start" mean the same as "--start"; by default the parser would read it as the
    // bundled short options s, t, a, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), ConsoleTexts::OptionDataDir,
                                     QStringLiteral("DIR"));
    const QCommandLineOption linkPort(QStringLiteral("link-port"), ConsoleTexts::OptionLinkPort,
                                      QStringLiteral("N"));
    const QCommandLineOption updatePort(QStringLiteral("update-port"), ConsoleTexts::OptionUpdatePort,
                                        QStringLiteral("N"));
    const QCommandLineOption start(QStringLiteral("start"), ConsoleTexts::OptionStart);
    const QCommandLineOption headless(QStringLiteral("headless"), ConsoleTexts::OptionHeadless);
    const QCommandLineOption demo(QStringLiteral("demo"), ConsoleTexts::OptionDemo, QStringLiteral("N"));
    const QCommandLineOption metricsPort(QStringLiteral("metrics-port"), ConsoleTexts::OptionMetricsPort,
                                         QStringLiteral("N"));
    const QCommandLineOption metricsAddress(QStringLiteral("metrics-address"),
                                            ConsoleTexts::OptionMetricsAddress, QStringLiteral("ADDR"));
    const QCommandLineOption stats(QStringLiteral("stats"), ConsoleTexts::OptionStats);
    const QCommandLineOption historyExport(QStringLiteral("history-export"),
                                           ConsoleTexts::OptionHistoryExport, QStringLiteral("RIG|farm"));
    const QCommandLineOption historySince(QStringLiteral("since"), ConsoleTexts::OptionHistorySince,
                                          QStringLiteral("SPAN"));
    const QCommandLineOption historyFormat(QStringLiteral("format"), ConsoleTexts::OptionHistoryFormat,
                                           QStringLiteral("csv|json"));
    parser.addOptions({dataDir, linkPort, updatePort, start, headless, demo, metricsPort, metricsAddress,
                       stats, historyExport, historySince, historyFormat});

    // parse() only reports failure, while process() would print a message and end the program
    // itself. The names passed on are the options that take no value; a new switch must be added
    // here too, or giving it a value is reported as a missing value.
    if (!parser.parse(arguments))
        return failed(options, parseError(parser, arguments,
                                          help.names() + version.names() + start.names() + headless.names() +
                                              stats.names()));
    // Comes before the value checks, so "--help --demo x" still shows the help. An unknown option
    // has already failed in parse() above, with or without --help.
    if (parser.isSet(help)) {
        options.showHelp = true;
        options.helpText = parser.helpText();
        options.valid = true;
        return options;
    }
    if (parser.isSet(version)) {
        options.showVersion = true;
        options.valid = true;
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return failed(options,
                      ConsoleTexts::ErrorExtraArgument.arg(parser.positionalArguments().constFirst()));

    if (parser.isSet(linkPort)) {
        const auto port = boundedNumber(parser.value(linkPort), 65535);
        if (!port)
            return failed(options, ConsoleTexts::ErrorLinkPort.arg(parser.value(linkPort)));
        // The range check above makes this cast lossless.
        options.linkPort = static_cast<quint16>(*port);
    }
    if (parser.isSet(updatePort)) {
        const auto port = boundedNumber(parser.value(updatePort), 65535);
        if (!port)
            return failed(options, ConsoleTexts::ErrorUpdatePort.arg(parser.value(updatePort)));
        options.updatePort = static_cast<quint16>(*port);
    }
    // Port 0 means "any free port" for each server, so only a fixed port can clash.
    if (options.linkPort != 0 && options.linkPort == options.updatePort)
        return failed(options, ConsoleTexts::ErrorSamePorts.arg(options.linkPort));
    if (parser.isSet(metricsPort)) {
        const auto port = boundedNumber(parser.value(metricsPort), 65535);
        if (!port)
            return failed(options, ConsoleTexts::ErrorMetricsPort.arg(parser.value(metricsPort)));
        // Also catches the defaults: "--metrics-port 4489" clashes even when --link-port is not
        // given. Port 0 is exempt, as it names no fixed port.
        if (*port != 0 && (*port == options.linkPort || *port == options.updatePort))
            return failed(options, ConsoleTexts::ErrorMetricsPortClash.arg(*port));
        // A separate flag is needed because metricsPort 0 is a valid request for a free port and
        // also the field's default.
        options.metrics = true;
        options.metricsPort = static_cast<quint16>(*port);
    }
    if (parser.isSet(metricsAddress)) {
        // The address is judged before its dependence on --metrics-port, so a malformed address
        // given alone is reported as malformed.
        const auto address = ipAddress(parser.value(metricsAddress));
        if (!address)
            return failed(options, ConsoleTexts::ErrorMetricsAddress.arg(parser.value(metricsAddress)));
        if (!options.metrics)
            return failed(options, ConsoleTexts::ErrorMetricsAddressAlone);
        options.metricsAddress = *address;
    }
    if (parser.isSet(demo)) {
        const auto count = boundedNumber(parser.value(demo), 10000);
        if (!count)
            return failed(options, ConsoleTexts::ErrorDemo.arg(parser.value(demo)));
        options.demoRigs = *count;
    }

    if (parser.isSet(historyExport)) {
        // An empty historyExport means "no export" in the options, so a blank target has to be
        // refused here; otherwise the request would silently be dropped.
        options.historyExport = parser.value(historyExport).trimmed();
        if (options.historyExport.isEmpty())
            return failed(options, ConsoleTexts::ErrorHistoryTarget);
    }
    // Runs before the values are checked: "--since x" without --history-export is told about the
    // missing option, not about the bad span.
    for (const QCommandLineOption* option : {&historySince, &historyFormat}) {
        if (parser.isSet(*option) && !parser.isSet(historyExport))
            return failed(options,
                          ConsoleTexts::ErrorHistoryAlone.arg(u"--"_s + option->names().constFirst()));
    }
    if (parser.isSet(historySince)) {
        const auto span = timeSpan(parser.value(historySince));
        if (!span)
            return failed(options, ConsoleTexts::ErrorHistorySince.arg(parser.value(historySince)));
        options.historySinceSeconds = *span;
    }
    if (parser.isSet(historyFormat)) {
        // Case is ignored for the comparison, so "CSV" works, while the error quotes the text as
        // typed.
        const QString format = parser.value(historyFormat).toLower();
        if (format != u"csv" && format != u"json")
            return failed(options, ConsoleTexts::ErrorHistoryFormat.arg(parser.value(historyFormat)));
        options.historyJson = format == u"json";
    }

    const QString folder = parser.isSet(dataDir) ? parser.value(dataDir) : defaultDataDir;
    const QFileInfo info(folder);
    // A folder that does not exist yet is accepted and is not created here; only a blank name or
    // an existing non-folder fails. The default folder passes through the same test.
    if (folder.trimmed().isEmpty() || (info.exists() && !info.isDir()))
        return failed(options, ConsoleTexts::ErrorDataDir.arg(folder));
    // A relative folder is resolved against the current directory at this moment, so a later
    // change of directory does not move the data. "data/../rigs" ends as "rigs" under that
    // directory.
    options.dataDir = QDir::cleanPath(info.absoluteFilePath());

    options.start = parser.isSet(start);
    options.headless = parser.isSet(headless);
    options.stats = parser.isSet(stats);
    options.valid = true;
    return options;
}
