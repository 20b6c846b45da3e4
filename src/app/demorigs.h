#pragma once

#include <QObject>
#include <QString>

class QProcess;

// The simulated rigs of --demo N: one rigagent process pointed at this
// monitor, ended when the monitor ends (and by the kernel if the monitor dies).
// The updates they download go to updateFolder/<miner name>/.
class DemoRigs : public QObject {
    Q_OBJECT
public:
    DemoRigs(int rigs, const QString& updateFolder, QObject* parent = nullptr);
    ~DemoRigs() override;

    // Starts the agent. Later calls with the same port do nothing: the rigs
    // reconnect by themselves when the service comes back. A service started
    // again on another port (--link-port 0) gets a new agent pointed at it.
    void start(quint16 port);

private:
    int m_rigs;
    QString m_updateFolder;
    QProcess* m_process = nullptr;
    quint16 m_port = 0;
};
