#include "console/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QByteArray ActivateRequest("activate\n");
constexpr int NotifyTimeoutMs = 3000;

// Lock and socket names must be plain file names.
QString plainName(const QString& text)
{
    QString name;
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_' || c == u'.';
        name += plain ? c : u'_';
    }
    return name;
}

// The temporary folder may be shared by every user of the PC; a lock of one
// user must not keep another from starting (nor a crashed one's, which the
// other could not remove).
QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return plainName(qEnvironmentVariable("USERNAME"));
#endif
}

QString lockPathFor(const QString& name)
{
    return QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock"));
}

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_name(plainName(key) + u'-' + userTag()), m_lock(lockPathFor(m_name))
{
    // The lock lives as long as the program: only a dead owner makes it stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // Stop listening before the lock goes, so the next instance finds no
    // socket of ours to remove.
    delete m_server;
}

QString SingleInstance::defaultKey()
{
    const QString key = qEnvironmentVariable("RIGMON_INSTANCE_KEY");
    return key.isEmpty() ? QStringLiteral("rigmonitor") : key;
}

QString SingleInstance::lockFilePath() const
{
    return lockPathFor(m_name);
}

bool SingleInstance::tryAcquire()
{
    if (m_primary)
        return true;
    // Any error other than "someone holds it" (the temporary folder is not
    // writable) lets the monitor start: refusing would leave the operator
    // without a monitor for a reason he cannot see.
    if (!m_lock.tryLock(0) && m_lock.error() == QLockFile::LockFailedError)
        return false;
    m_primary = true;

    // We hold the lock, so a socket of this name is a crashed instance's.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_server->listen(m_name); // without it only the bringing to front is lost
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < ActivateRequest.size())
        return;
    if (socket->read(ActivateRequest.size()) == ActivateRequest)
        emit activationRequested();
    socket->disconnect(this);
    socket->disconnectFromServer();
}

void SingleInstance::notifyRunning()
{
    auto* socket = new QLocalSocket(this);
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    auto sent = std::make_shared<qint64>(0);
    // Exactly one notifyFinished per request, whichever way it ends.
    auto finish = [this, socket, sent] {
        if (socket->property("finished").toBool())
            return;
        socket->setProperty("finished", true);
        socket->abort();
        socket->deleteLater();
        emit notifyFinished(*sent >= ActivateRequest.size());
    };
    connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write(ActivateRequest); });
    connect(socket, &QLocalSocket::bytesWritten, socket, [socket, sent](qint64 bytes) {
        *sent += bytes;
        if (*sent >= ActivateRequest.size())
            socket->disconnectFromServer();
    });
    connect(socket, &QLocalSocket::disconnected, this, finish);
    connect(socket, &QLocalSocket::errorOccurred, this, finish);
    connect(timeout, &QTimer::timeout, this, finish);
    timeout->start(NotifyTimeoutMs);
    socket->connectToServer(m_name);
}
