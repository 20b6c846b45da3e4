/*
 * Checks what the console does at start: the autostart entry, the command line and the list of
 * local addresses. Autostart writes a desktop entry into a temporary folder, execValue() takes the
 * Exec text out of it and launcherArguments() parses that text on its own, so quoting is judged by
 * what a launcher would run. The command-line cases pass rows to parseCommandLine() and compare
 * the options it returns. Qt Test runs each _data function before the test of the same name, and
 * the QFETCH names and types there must match its columns.
 */
#include "tst_console.h"

#include "console/autostart.h"
#include "console/commandline.h"
#include "console/consoletexts.h"
#include "console/netaddresses.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads an Exec value back the way a desktop-entry launcher does: string
// escapes first, then arguments (quoted where they hold reserved characters,
// with '"', '`', '$' and '\\' escaped inside), then "%%". Anything the
// format does not allow gives an empty list.
QStringList launcherArguments(const QString& exec)
{
    // The first pass undoes string escapes only. A backslash within a quoted argument is thus
    // written as four: they become two here and one in the second pass.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] != u'\\') {
            value += exec[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the value is malformed.
        if (++i == exec.size())
            return {};
        const QChar next = exec[i];
        // Any other escaped character stands for itself, which covers the doubled backslash.
        value += next == u's'   ? u' '
                 : next == u'n' ? u'\n'
                 : next == u't' ? u'\t'
                 : next == u'r' ? u'\r'
                                : next;
    }
    // Outside quotes one of these characters makes the value malformed. The space is listed too,
    // but the unquoted loop stops at it before this test.
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    QStringList args;
    qsizetype i = 0;
    while (i < value.size()) {
        QString arg;
        if (value[i] == u'"') {
            // An escaped quote does not end the argument: the step over the backslash below lands
            // on the quote, and the loop then moves past it.
            for (++i; i < value.size() && value[i] != u'"'; ++i) {
                const QChar c = value[i];
                if (c == u'`' || c == u'$')
                    return {}; // must be escaped
                if (c == u'\\') {
                    if (++i == value.size() || !u"\"`$\\"_s.contains(value[i]))
                        return {};
                }
                arg += value[i];
            }
            // Either the text ran out before a closing quote, or i stands on that quote and steps
            // over it.
            if (i++ == value.size())
                return {}; // no closing quote
        } else {
            for (; i < value.size() && value[i] != u' '; ++i) {
                if (reserved.contains(value[i]))
                    return {}; // must be quoted
                arg += value[i];
            }
        }
        // Exactly one space separates arguments. Text straight after a closing quote is refused,
        // and a second space in a row would add an empty argument, so a doubled separator shows up
        // in the comparison.
        if (i < value.size() && value[i++] != u' ')
            return {};
        // Pairs are replaced from left to right and the result is not scanned again, so four
        // percent signs become two.
        args.append(arg.replace(u"%%"_s, u"%"_s));
    }
    return args;
}

// Returns the text after the first Exec= that starts a line. Without such a line the result is
// empty, which launcherArguments() turns into an empty list, so the comparison fails in the
// ordinary way.
QString execValue(const QString& entryPath)
{
    const QByteArray bytes = readBytes(entryPath);
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

} // namespace

// Takes one object through off, on, on with another program, and off twice. The order matters, as
// each step starts from the files the step before left.
void TestConsole::autostartToggle()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"config/autostart"_s); // not there yet
    Autostart autostart(folder);
    QVERIFY(!autostart.isEnabled());

    QVERIFY(autostart.setEnabled(true, u"/opt/rigmon/rigmonitor"_s, {}));
    QVERIFY(autostart.isEnabled());
    const QString entry = QDir(folder).filePath(ConsoleTexts::AutostartName + u".desktop"_s);
    // Hidden files are listed as well, so a temporary file left behind by the write would fail
    // this.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(entry).fileName()});
    const QString text = QString::fromUtf8(readBytes(entry));
    QVERIFY(text.startsWith(u"[Desktop Entry]\n"_s));
    // The newlines on both sides make this and the next check match whole lines, not part of a
    // longer one.
    QVERIFY(text.contains(u"\nType=Application\n"_s));
    QVERIFY(text.contains(u"\nName="_s + ConsoleTexts::AutostartName + u'\n'));
    QCOMPARE(launcherArguments(execValue(entry)), QStringList{u"/opt/rigmon/rigmonitor"_s});

    // Turning it on again replaces the entry (a moved program, a new folder).
    QVERIFY(autostart.setEnabled(true, u"/opt/new/rigmonitor"_s, {u"--data-dir"_s, u"/srv/farm"_s}));
    // execValue() reads the first Exec line, so an entry appended after the old one would still
    // show the old program and fail.
    QCOMPARE(launcherArguments(execValue(entry)),
             (QStringList{u"/opt/new/rigmonitor"_s, u"--data-dir"_s, u"/srv/farm"_s}));

    QVERIFY(autostart.setEnabled(false, QString(), {}));
    QVERIFY(!autostart.isEnabled());
    QVERIFY(!QFile::exists(entry));
    QVERIFY(autostart.setEnabled(false, QString(), {})); // already off

    // A folder that cannot be made says so.
    QVERIFY(writeBytes(dir.filePath(u"blocked"_s), "file"));
    // The parent here is a plain file, so no folder can be created beneath it.
    Autostart blocked(dir.filePath(u"blocked/autostart"_s));
    QVERIFY(!blocked.setEnabled(true, u"/opt/rigmon/rigmonitor"_s, {}));
    QVERIFY(!blocked.isEnabled());
    // An empty program is refused even though the folder itself is usable, and autostart stays
    // off.
    QVERIFY(!autostart.setEnabled(true, QString(), {}));
    QVERIFY(!autostart.isEnabled());
}

void TestConsole::autostartExecQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain") << u"/usr/bin/rigmonitor"_s << QStringList{u"--start"_s};
    QTest::newRow("spaces and chinese")
        << u"/home/矿工/岚迈 监视器/rigmonitor"_s << QStringList{u"--data-dir"_s, u"/home/矿工/my farm"_s};
    // The path holds all the reserved characters except space, tab and newline. The argument ends
    // in a backslash and the letter n, two characters that must not come back as a line break.
    QTest::newRow("shell characters") << u"/opt/a\"b$c`d\\e'f;g&h|i(j)*?#~<>/rigmonitor"_s
                                      << QStringList{u"--data-dir"_s, u"/data/$HOME `x` \\n"_s};
    // Percent signs have to be doubled in the entry: written as it stands, %f %% would read back
    // as %f %.
    QTest::newRow("percent") << u"/opt/100%/rigmonitor"_s << QStringList{u"--data-dir"_s, u"%f %%"_s};
    // A raw newline would cut the Exec line short. The empty last argument survives only as a pair
    // of quotes, since a bare trailing space adds no argument.
    QTest::newRow("tab and newline") << u"/opt/a\tb/rig\nmonitor"_s << QStringList{u"--data-dir"_s, u""_s};
}

void TestConsole::autostartExecQuoting()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    Autostart autostart(dir.path());
    QVERIFY(autostart.setEnabled(true, program, args));
    const QString exec = execValue(autostart.entryPath());
    QVERIFY(!exec.contains(u'\n'));
    // The program and its arguments must come back unchanged and in order. A malformed value gives
    // an empty list and so fails here too.
    QCOMPARE(launcherArguments(exec), QStringList{program} + args);
}

void TestConsole::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<int>("linkPort");
    QTest::addColumn<int>("updatePort");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<int>("demo");
    QTest::addColumn<QString>("errorMentions");

    // A relative folder must come back absolute, resolved against the current folder.
    const QString rel = QDir::current().absoluteFilePath(u"farm"_s);
    QTest::newRow("defaults") << QStringList{} << true << u"/opt/rig"_s << 4489 << 4490 << false << false << 0
                              << QString();
    // Mixes both ways to give a value, as the next word and after an equals sign. The folder must
    // lose its trailing slash.
    QTest::newRow("everything") << QStringList{u"--data-dir"_s, u"/srv/矿场/"_s,      u"--link-port"_s,
                                               u"5000"_s,       u"--update-port=0"_s, u"--start"_s,
                                               u"--headless"_s, u"--demo"_s,          u"10000"_s}
                                << true << u"/srv/矿场"_s << 5000 << 0 << true << true << 10000 << QString();
    // Zero is exempt from the rule that the two ports differ, which the row "same ports" checks.
    QTest::newRow("both ports free") << QStringList{u"--link-port=0"_s, u"--update-port=0"_s} << true
                                     << u"/opt/rig"_s << 0 << 0 << false << false << 0 << QString();
    QTest::newRow("highest port") << QStringList{u"--link-port"_s, u"65535"_s} << true << u"/opt/rig"_s
                                  << 65535 << 4490 << false << false << 0 << QString();
    QTest::newRow("relative folder") << QStringList{u"--data-dir"_s, u"farm"_s} << true << rel << 4489 << 4490
                                     << false << false << 0 << QString();

    // Adds a row that must be refused. The zeros and false values only fill the columns, as
    // commandLine() returns before it compares them.
    const auto bad = [](const char* name, const QStringList& args, const QString& mentions) {
        QTest::newRow(name) << args << false << QString() << 0 << 0 << false << false << 0 << mentions;
    };
    bad("port too big", {u"--link-port"_s, u"65536"_s}, u"65536"_s);
    bad("port negative", {u"--link-port=-1"_s}, u"-1"_s);
    bad("port not a number", {u"--update-port"_s, u"abc"_s}, u"abc"_s);
    bad("port with junk", {u"--update-port"_s, u"80x"_s}, u"80x"_s);
    bad("port hexadecimal", {u"--link-port"_s, u"0x10"_s}, u"0x10"_s);
    bad("port empty", {u"--link-port="_s}, QString());
    bad("port huge", {u"--link-port"_s, u"99999999999999999999"_s}, u"99999999999999999999"_s);
    // Only the link port is given. It clashes with 4490, the default of the update port.
    bad("same ports", {u"--link-port"_s, u"4490"_s}, u"4490"_s);
    // One above the 10000 that the row "everything" accepts.
    bad("demo too many", {u"--demo"_s, u"10001"_s}, u"10001"_s);
    bad("demo negative", {u"--demo=-5"_s}, u"-5"_s);
    bad("value missing", {u"--demo"_s}, ConsoleTexts::ErrorMissingValue.arg(u"--demo"_s));
    bad("unknown option", {u"--frobnicate"_s}, ConsoleTexts::ErrorUnknownOption.arg(u"--frobnicate"_s));
    bad("switch with a value", {u"--start=1"_s}, ConsoleTexts::ErrorUnexpectedValue.arg(u"--start"_s));
    bad("extra argument", {u"--start"_s, u"extra"_s}, u"extra"_s);
    bad("empty folder", {u"--data-dir="_s}, QString());
    // The test's own executable is a file that surely exists, so it serves as a path that cannot
    // be a data folder.
    const QString file = QCoreApplication::applicationFilePath();
    bad("folder is a file", {u"--data-dir"_s, file}, file);
}

void TestConsole::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    QFETCH(QString, dataDir);
    QFETCH(int, linkPort);
    QFETCH(int, updatePort);
    QFETCH(bool, start);
    QFETCH(bool, headless);
    QFETCH(int, demo);
    QFETCH(QString, errorMentions);

    // The first element takes the place of the program's path. The last argument is the data
    // folder to use when none is given, which is why the default rows expect /opt/rig.
    const CommandLineOptions options =
        parseCommandLine(QStringList{u"/opt/rig/rigmonitor"_s} + args, u"/opt/rig"_s);
    QCOMPARE(options.valid, valid);
    if (!valid) {
        QVERIFY(!options.error.isEmpty());
        QVERIFY2(options.error.contains(errorMentions), qPrintable(options.error));
        return;
    }
    QVERIFY(options.error.isEmpty());
    QCOMPARE(options.dataDir, dataDir);
    QCOMPARE(int(options.linkPort), linkPort);
    QCOMPARE(int(options.updatePort), updatePort);
    QCOMPARE(options.start, start);
    QCOMPARE(options.headless, headless);
    QCOMPARE(options.demoRigs, demo);
    QVERIFY(!options.showHelp && !options.showVersion);
}

void TestConsole::historyExportOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("target"); // empty: refused
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("errorMentions");

    const QString e = u"--history-export"_s;
    // 24 hours of 3600 seconds are 86400.
    QTest::newRow("defaults: 24 h, csv")
        << QStringList{e, u"r1"_s} << u"r1"_s << qint64(86400) << false << QString();
    // 30 minutes of 60 seconds are 1800. The format name is in capitals here, so its case must not
    // matter.
    QTest::newRow("minutes, json") << QStringList{e,        u"farm"_s,     u"--since"_s,
                                                  u"30m"_s, u"--format"_s, u"JSON"_s}
                                   << u"farm"_s << qint64(1800) << true << QString();
    QTest::newRow("hours") << QStringList{e, u"矿机 1"_s, u"--since=6h"_s} << u"矿机 1"_s << qint64(6 * 3600)
                           << false << QString();
    QTest::newRow("days") << QStringList{e, u"farm"_s, u"--since"_s, u"180d"_s} << u"farm"_s
                          << qint64(180 * 86400) << false << QString();
    const auto bad = [](const char* name, const QStringList& args, const QString& mentions) {
        QTest::newRow(name) << args << QString() << qint64(0) << false << mentions;
    };
    bad("no unit", {e, u"farm"_s, u"--since"_s, u"24"_s}, u"24"_s);
    bad("unknown unit", {e, u"farm"_s, u"--since"_s, u"2w"_s}, u"2w"_s);
    bad("zero", {e, u"farm"_s, u"--since"_s, u"0h"_s}, u"0h"_s);
    bad("negative", {e, u"farm"_s, u"--since=-1d"_s}, u"-1d"_s);
    // Ten years of 365 days are 3650 days, so this is one day over.
    bad("beyond ten years", {e, u"farm"_s, u"--since"_s, u"3651d"_s}, u"3651d"_s);
    bad("other format", {e, u"farm"_s, u"--format"_s, u"xml"_s}, u"xml"_s);
    // A target made only of a space counts as empty. The message has to name the option, as the
    // value itself would not be visible.
    bad("empty target", {e, u" "_s}, u"--history-export"_s);
    // This option and --format only make sense with an export, so either one alone is refused.
    bad("since alone", {u"--since"_s, u"24h"_s}, u"--since"_s);
    bad("format alone", {u"--format"_s, u"csv"_s}, u"--format"_s);
}

void TestConsole::historyExportOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    QFETCH(qint64, seconds);
    QFETCH(bool, json);
    QFETCH(QString, errorMentions);

    const CommandLineOptions options =
        parseCommandLine(QStringList{u"/opt/rig/rigmonitor"_s} + args, u"/opt/rig"_s);
    if (target.isEmpty()) {
        QVERIFY(!options.valid);
        QVERIFY2(options.error.contains(errorMentions), qPrintable(options.error));
        return;
    }
    QVERIFY2(options.valid, qPrintable(options.error));
    QCOMPARE(options.historyExport, target);
    QCOMPARE(options.historySinceSeconds, seconds);
    QCOMPARE(options.historyJson, json);
}

void TestConsole::commandLineHelp()
{
    // Asking for help or the version is a valid command line, told apart from a normal start by
    // its own flag.
    const CommandLineOptions help = parseCommandLine({u"rigmonitor"_s, u"--help"_s}, u"/opt/rig"_s);
    QVERIFY(help.valid && help.showHelp);
    for (const QString& option : {u"--data-dir"_s, u"--link-port"_s, u"--update-port"_s, u"--start"_s,
                                  u"--headless"_s, u"--demo"_s, u"--version"_s})
        QVERIFY2(help.helpText.contains(option), qPrintable(option));
    const CommandLineOptions version = parseCommandLine({u"rigmonitor"_s, u"--version"_s}, u"/opt/rig"_s);
    QVERIFY(version.valid && version.showVersion);
}

void TestConsole::localAddresses()
{
    // The addresses depend on the machine, so only what must hold everywhere is checked: loopback
    // is last, nothing repeats and each entry is IPv4.
    const QStringList addresses = localIPv4Addresses();
    QVERIFY(!addresses.isEmpty());
    QCOMPARE(addresses.last(), u"127.0.0.1"_s);
    // A set drops duplicates, so equal sizes mean that no address is listed twice.
    QCOMPARE(QSet<QString>(addresses.begin(), addresses.end()).size(), addresses.size());
    for (const QString& address : addresses) {
        const QHostAddress parsed(address);
        QCOMPARE(parsed.protocol(), QAbstractSocket::IPv4Protocol);
        // Loopback only at the end, so the first entry is a LAN address when there is one.
        if (address != addresses.last())
            QVERIFY2(!parsed.isLoopback(), qPrintable(address));
    }
}
