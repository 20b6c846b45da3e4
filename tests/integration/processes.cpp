/*
 * Runs a built program as a child process and splits its two output streams into lists of finished
 * lines that a test can search while the child still runs. The lists grow only while Qt handles
 * the child's events, in an event loop or inside a wait such as waitForFinished(). Destroying the
 * object ends a child that is still running.
 */
#include "processes.h"

#include <QDir>
#include <QFileInfo>

TestProcess::TestProcess(const QString& program, QObject* parent)
    : QObject(parent), m_program(QDir(binDir()).filePath(program))
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { readLines(QProcess::StandardOutput, m_outPending, m_out); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { readLines(QProcess::StandardError, m_errPending, m_err); });
}

TestProcess::~TestProcess()
{
    // Ended here while the line lists still exist: they are destroyed before m_process, and output
    // read during the wait is appended to them.
    terminate();
}

QString TestProcess::binDir()
{
    return qEnvironmentVariable("RIGMON_BIN_DIR");
}

QString TestProcess::missingPrograms(const QStringList& programs)
{
    // Checked first because QDir takes an empty path as the current directory.
    if (binDir().isEmpty()) {
        return QStringLiteral("RIGMON_BIN_DIR is not set: run the test through ctest, or set it to the "
                              "folder of the built rigmonitor and rigagent (build/bin)");
    }
    QStringList missing;
    for (const QString& program : programs) {
        if (!QFileInfo(QDir(binDir()).filePath(program)).isExecutable())
            missing << program;
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("RIGMON_BIN_DIR=%1 holds no %2: build them first")
        .arg(binDir(), missing.join(QStringLiteral(", ")));
}

void TestProcess::start(const QStringList& args, const QProcessEnvironment& env)
{
    m_process.setProcessEnvironment(env);
    m_process.start(m_program, args);
}

void TestProcess::readLines(QProcess::ProcessChannel channel, QByteArray& pending, QStringList& lines)
{
    // readAll() reads the current channel, so the channel is chosen first.
    m_process.setReadChannel(channel);
    pending += m_process.readAll();
    qsizetype nl;
    // "ab\ncd" yields the line "ab" and keeps "cd" until its newline comes. Decoding whole lines
    // keeps a UTF-8 character intact when it is split between two reads.
    while ((nl = pending.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(pending.left(nl));
        pending.remove(0, nl + 1);
    }
}

int TestProcess::countOut(const QString& text) const
{
    int n = 0;
    for (const QString& line : m_out)
        n += line.contains(text) ? 1 : 0;
    return n;
}

bool TestProcess::hasErr(const QString& text) const
{
    for (const QString& line : m_err)
        if (line.contains(text))
            return true;
    return false;
}

void TestProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void TestProcess::terminate()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        kill();
}
