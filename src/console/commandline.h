#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

struct CommandLineOptions {
    QString dataDir; // absolute
    quint16 linkPort = 4489;
    quint16 updatePort = 4490;
    bool start = false;
    bool headless = false;
    int demoRigs = 0;
    // The metrics endpoint: off unless --metrics-port is given.
    bool metrics = false;
    quint16 metricsPort = 0;
    QHostAddress metricsAddress = QHostAddress(QHostAddress::LocalHost);
    bool stats = false; // --stats: the headless monitor prints its counters every second
    // --history-export RIG|farm [--since 24h] [--format csv|json]: print the
    // history kept in the data folder and end, without the service.
    QString historyExport;                  // empty: no export
    qint64 historySinceSeconds = 24 * 3600; // --since
    bool historyJson = false;               // --format json
    bool showHelp = false;                  // --help: print helpText and end
    bool showVersion = false;               // --version: print the version and end
    QString helpText;
    bool valid = false;
    QString error; // for the operator when !valid
};

// Reads the monitor's command line (arguments[0] is the program):
// --data-dir DIR, --link-port N, --update-port N, --start, --headless,
// --demo N, --metrics-port N, --metrics-address ADDR, --stats, --history-export RIG|farm,
// --since SPAN, --format csv|json, --help, --version.
// defaultDataDir is used without --data-dir (the caller passes the program's
// folder). Never exits the program.
CommandLineOptions parseCommandLine(const QStringList& arguments, const QString& defaultDataDir);
