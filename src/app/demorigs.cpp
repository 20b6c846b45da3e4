/*
 * Runs the agent as a child process and tracks one current process with the port it was given.
 * start launches it, or retires it and launches another when the port changes; the destructor ends
 * the current one.
 */
#include "app/demorigs.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <utility>

DemoRigs::DemoRigs(int rigs, const QString& updateFolder, QObject* parent)
    : QObject(parent), m_rigs(rigs), m_updateFolder(updateFolder)
{}

DemoRigs::~DemoRigs()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // The agent gets up to three seconds to end by itself after terminate; only then is it
        // killed.
        if (!m_process->waitForFinished(3000))
            m_process->kill();
    }
}

void DemoRigs::start(quint16 port)
{
    // m_process stays set after the agent has exited, so the same port never launches a second
    // one.
    if (m_rigs <= 0 || (m_process && m_port == port))
        return;
    if (m_process) {
        // Ended without a wait; it goes once it has.
        QProcess* old = std::exchange(m_process, nullptr);
        connect(old, &QProcess::finished, old, &QObject::deleteLater);
        old->terminate();
    }
    m_port = port;
    m_process = new QProcess(this);
    // The agent's output appears on the monitor's own stdout and stderr.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The agent must not outlive a monitor that crashed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    const QString agent = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("rigagent"));
    m_process->start(agent, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                             QString::number(port), QStringLiteral("--rigs"), QString::number(m_rigs),
                             QStringLiteral("--coins"), QStringLiteral("ETH,ZEC,ETC,XMR,BTG,ETP"),
                             QStringLiteral("--name-prefix"), QStringLiteral("demo"),
                             QStringLiteral("--update-dir"), m_updateFolder});
}
