#include "update/updateserver.h"

#include "base/iothread.h"
#include "update/updatefile.h"
#include "update/updateport.h"

#include <asio/error.hpp>
#include <asio/post.hpp>

struct UpdateServer::Impl {
    Impl(IoThread& thread, const UpdateTimeouts& t) : io(thread), timeouts(t) {}

    IoThread& io;
    const UpdateTimeouts timeouts;
    std::shared_ptr<UpdatePort> port;
    quint16 portNumber = 0;
    quint64 turn = 0;
    quint64 nextTurn = 1;
};

UpdateServer::UpdateServer(IoThread& io, const UpdateTimeouts& timeouts, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(io, timeouts))
{}

UpdateServer::~UpdateServer()
{
    stop();
}

UpdateServer::StartFailure UpdateServer::start(quint16 port, QString* reason)
{
    if (d->port)
        return StartFailure::None;
    // The events run on the link thread and never after shutdown(), which
    // stop() waits for; a queued call to a deleted server is dropped by Qt.
    // News of a turn that stop(), endTurn() or expect() closed while it was
    // on its way is dropped here, so that none follows them.
    UpdatePort::Events events{
        [this](quint64 turn) {
            QMetaObject::invokeMethod(
                this,
                [this, turn] {
                    if (turn == d->turn)
                        emit downloadStarted(turn);
                },
                Qt::QueuedConnection);
        },
        [this](quint64 turn, const DownloadResult& result) {
            QMetaObject::invokeMethod(
                this,
                [this, turn, result] {
                    if (turn == d->turn)
                        emit downloadEnded(turn, result);
                },
                Qt::QueuedConnection);
        },
        [this](const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, text] { emit note(text); }, Qt::QueuedConnection);
        },
    };
    auto listener = std::make_shared<UpdatePort>(d->io.context(), d->timeouts, std::move(events));
    if (const std::error_code ec = listener->listen(port)) {
        if (reason)
            *reason = QString::fromLocal8Bit(ec.message());
        return ec == asio::error::address_in_use ? StartFailure::AddressInUse : StartFailure::Other;
    }
    d->port = listener;
    d->portNumber = listener->port();
    asio::post(d->io.context(), [listener] { listener->run(); });
    return StartFailure::None;
}

void UpdateServer::stop()
{
    if (!d->port)
        return;
    auto listener = std::move(d->port);
    d->port.reset();
    d->portNumber = 0;
    d->turn = 0;
    d->io.runAndWait([&listener] { listener->shutdown(); });
}

bool UpdateServer::isListening() const
{
    return d->port != nullptr;
}

quint16 UpdateServer::port() const
{
    return d->portNumber;
}

quint64 UpdateServer::expect(const QString& peerIp, std::shared_ptr<const UpdateFile> file)
{
    std::error_code ec;
    const asio::ip::address address = asio::ip::make_address(peerIp.toStdString(), ec);
    if (ec || !file || !d->port)
        return 0;
    const quint64 id = d->nextTurn++;
    d->turn = id;
    // Posted before the command goes to the rig (the link posts it to the same
    // thread), so the turn is open before the rig can connect.
    asio::post(d->io.context(),
               [port = d->port, turn = DownloadTurn{id, address, std::move(file)}]() mutable {
                   port->setTurn(std::move(turn));
               });
    return id;
}

void UpdateServer::endTurn()
{
    if (!d->port || d->turn == 0)
        return;
    asio::post(d->io.context(), [port = d->port, id = d->turn] { port->endTurn(id); });
    d->turn = 0;
}
