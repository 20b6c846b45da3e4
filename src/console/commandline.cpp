#include "console/commandline.h"

#include "console/consoletexts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// A whole decimal number in [0, max]; no signs, no other bases.
std::optional<int> boundedNumber(const QString& text, int max)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int number = text.toInt();
    if (number > max)
        return std::nullopt;
    return number;
}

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
    parser.addOptions({dataDir, linkPort, updatePort, start, headless, demo});

    if (!parser.parse(arguments))
        return failed(options, parser.errorText());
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
    if (parser.isSet(demo)) {
        const auto count = boundedNumber(parser.value(demo), 10000);
        if (!count)
            return failed(options, ConsoleTexts::ErrorDemo.arg(parser.value(demo)));
        options.demoRigs = *count;
    }

    const QString folder = parser.isSet(dataDir) ? parser.value(dataDir) : defaultDataDir;
    const QFileInfo info(folder);
    if (folder.trimmed().isEmpty() || (info.exists() && !info.isDir()))
        return failed(options, ConsoleTexts::ErrorDataDir.arg(folder));
    options.dataDir = QDir::cleanPath(info.absoluteFilePath());

    options.start = parser.isSet(start);
    options.headless = parser.isSet(headless);
    options.valid = true;
    return options;
}
