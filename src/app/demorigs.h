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

    // Starts the agent once; later calls do nothing.
    void start(quint16 port);

private:
    int m_rigs;
    QString m_updateFolder;
    QProcess* m_process = nullptr;
};
