/*
 * Runs rigagent child processes for tests and gathers their standard output. A process keeps its
 * place in the list after kill(), so indexes from start() stay valid and its output can still be
 * read; the destructor ends whatever still runs.
 */
#include "support/agentfarm.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString agentPath()
{
    // With RIGMON_BIN_DIR unset this is "/rigagent".
    return qEnvironmentVariable("RIGMON_BIN_DIR") + u"/rigagent"_s;
}

} // namespace

bool AgentFarm::available()
{
    return QFileInfo(agentPath()).isExecutable();
}

AgentFarm::~AgentFarm()
{
    for (auto& agent : m_agents) {
        agent->process.kill();
        agent->process.waitForFinished(TimeoutMs);
    }
}

int AgentFarm::start(quint16 port, const QString& prefix, int rigs, const QStringList& extra)
{
    auto agent = std::make_unique<Agent>();
    Agent* a = agent.get();
    a->process.setProcessChannelMode(QProcess::SeparateChannels);
    // The raw pointer stays good while m_agents grows, because the vector moves the unique_ptrs
    // and not the Agents they own.
    QObject::connect(&a->process, &QProcess::readyReadStandardOutput, &a->process,
                     [a] { a->printed += a->process.readAllStandardOutput(); });
    a->process.start(agentPath(), QStringList{u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(port),
                                              u"--rigs"_s, QString::number(rigs), u"--interval"_s, u"0.5"_s,
                                              u"--name-prefix"_s, prefix} +
                                      extra);
    a->process.waitForStarted(TimeoutMs);
    m_agents.push_back(std::move(agent));
    return int(m_agents.size()) - 1;
}

void AgentFarm::kill(int index)
{
    QProcess& process = m_agents[std::size_t(index)]->process;
    process.kill();
    process.waitForFinished(TimeoutMs);
}
