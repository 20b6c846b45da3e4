#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// rigagent processes on loopback, each simulating some rigs; collects what
// they print (one line per command received: miner name, TAB, the line).
class AgentFarm {
public:
    static constexpr int TimeoutMs = 20000;

    // False when rigagent has not been built.
    static bool available();

    ~AgentFarm();
    // Starts one process; returns its index.
    int start(quint16 port, const QString& prefix, int rigs, const QStringList& extra = {});
    void kill(int index);
    QByteArray printed(int index) const { return m_agents[std::size_t(index)]->printed; }

private:
    struct Agent {
        QProcess process;
        QByteArray printed;
    };
    std::vector<std::unique_ptr<Agent>> m_agents;
};
