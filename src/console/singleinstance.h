#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One monitor per PC and user, whatever its data folder: a lock file in the
// temporary folder decides who runs, and a local socket of the same name lets
// a second start ask the running one to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The key names the lock and the socket; defaultKey() unless a test
    // suite needs one of its own.
    explicit SingleInstance(const QString& key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "rigmonitor", or the environment variable RIGMON_INSTANCE_KEY.
    static QString defaultKey();

    // True when this is the only instance (it then listens for activation
    // requests); false when another one runs. A lock left behind by a
    // crashed instance does not count.
    bool tryAcquire();
    bool isPrimary() const { return m_primary; }

    // From a second start: asks the running instance to come to the front.
    // Returns at once; notifyFinished tells whether the request got through.
    void notifyRunning();

    QString lockFilePath() const;
    const QString& serverName() const { return m_name; }

signals:
    // Another start asked this (running) instance to show itself.
    void activationRequested();
    void notifyFinished(bool delivered);

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_name;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
    bool m_primary = false;
};
