#pragma once

#include "update/downloadresult.h"

#include <QObject>
#include <QString>

#include <memory>

class IoThread;
class UpdateFile;

// The update file server (default port 4490) on the link thread. It serves
// one rig at a time: the one whose turn expect() opened, matched by the
// address of its link connection and the name it asks for; every other
// connection is closed without a byte and noted. Called on the owner's (GUI)
// thread; its signals come there too.
class UpdateServer : public QObject {
    Q_OBJECT
public:
    explicit UpdateServer(IoThread& io, const UpdateTimeouts& timeouts = {}, QObject* parent = nullptr);
    ~UpdateServer() override;

    enum class StartFailure { None, AddressInUse, Other };
    // Listens on all addresses; port 0 picks a free one. Listening already: None.
    StartFailure start(quint16 port, QString* reason = nullptr);
    // Closes the port and every download at once; no download signal
    // follows (a refusal note already on its way still arrives).
    void stop();
    bool isListening() const;
    quint16 port() const;

    // Opens the turn of the rig at peerIp (as the link shows it) for file,
    // ending any earlier turn. Returns the turn's number, 0 when peerIp is
    // not an address.
    quint64 expect(const QString& peerIp, std::shared_ptr<const UpdateFile> file);
    // Ends the turn; a download under way is cut off, without a signal.
    void endTurn();

signals:
    void downloadStarted(quint64 turn);
    void downloadEnded(quint64 turn, const DownloadResult& result);
    // A connection the port closed without a byte, for the run log.
    void note(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
