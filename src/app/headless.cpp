#include "app/headless.h"

#include "base/printabletext.h"
#include "base/runlog.h"

#include <cstdio>

namespace {
void printLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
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
    onAnswer(true);
}

void echoRunLogToStdout(RunLog& log)
{
    QObject::connect(&log, &RunLog::entryAdded, &log, [](const RunLogEntry& entry) {
        printLine(stdout, entry.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\t') +
                              printableLine(entry.text));
    });
}
