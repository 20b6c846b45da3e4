/*
 * Stands in for the window on a terminal: prompts and statistics are written to stderr and run-log
 * entries to stdout, so the two can be redirected separately. All of them pass through printLine.
 * The echo and the statistics are driven by signals, the statistics by a timer that needs a
 * running event loop.
 */
#include "app/headless.h"

#include "base/printabletext.h"
#include "base/runlog.h"
#include "riglink/linkserver.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"

#include <QTimer>

#include <cstdio>

namespace {
void printLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    // Output to a pipe or file is normally held back in a buffer; flushing lets a reader see each
    // line at once.
    std::fflush(stream);
}
} // namespace

void HeadlessPrompter::inform(const QString& title, const QString& text)
{
    printLine(stderr, title + QStringLiteral(": ") + printableLine(text));
}

void HeadlessPrompter::warn(const QString& title, const QString& text)
{
    printLine(stderr, title + QStringLiteral(": ") + printableLine(text));
}

void HeadlessPrompter::ask(const QString& title, const QString& question, std::function<void(bool)> onAnswer)
{
    printLine(stderr, title + QStringLiteral(": ") + printableLine(question) + QStringLiteral(" -> yes"));
    // The answer is given before ask returns, so a caller must have everything its callback uses
    // ready before asking.
    onAnswer(true);
}

void echoRunLogToStdout(RunLog& log)
{
    // Only entries added after this call are printed, so connect before the work whose messages
    // should be seen.
    QObject::connect(&log, &RunLog::entryAdded, &log, [](const RunLogEntry& entry) {
        printLine(stdout, entry.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\t') +
                              printableLine(entry.text));
    });
}

void printStatsEverySecond(MonitorService& service)
{
    // The service owns the timer and is also the context of the connection, so the reference
    // captured below is not used after the service is gone.
    auto* timer = new QTimer(&service);
    QObject::connect(timer, &QTimer::timeout, &service, [&service] {
        const LinkServer::Counters link = service.link().counters();
        const RigRegistry& registry = service.registry();
        // Each arg() fills the lowest-numbered placeholder left, so the calls must keep the order
        // of the names: the tenth, unidentifiedCloses, becomes shed.
        printLine(stderr, QStringLiteral(
                              "stats lines=%1 reports=%2 batches=%3 noise=%4 connections=%5 rigs=%6 "
                              "online=%7 held_closes=%8 refused=%9 shed=%10 evicted=%11 budget_refused=%12")
                              .arg(link.lines)
                              .arg(link.reports)
                              .arg(link.batches)
                              .arg(link.noiseLines)
                              .arg(service.link().connectionCount())
                              .arg(registry.size())
                              .arg(registry.onlineCount())
                              .arg(link.heldCloses)
                              .arg(link.refusedConnections)
                              .arg(link.unidentifiedCloses)
                              .arg(registry.evictedRows())
                              .arg(registry.budgetRefusals()));
    });
    timer->start(1000);
}
