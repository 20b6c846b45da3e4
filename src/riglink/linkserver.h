#pragma once

#include "riglink/linkevent.h"

#include <QObject>
#include <QString>

#include <memory>

class IoThread;

// The monitor's end of the rig link (TCP, default port 4489). Sockets live on
// the link thread (an Asio io_context); lines are framed and parsed there and
// handed to the owner's thread in batches, at most one queued call per
// BatchInterval. All public members are called from the owner's (GUI) thread,
// except send() and close(), which any thread may call.
class LinkServer : public QObject {
    Q_OBJECT
public:
    static constexpr int BatchIntervalMs = 50;
    static constexpr int MaxLineBytes = 64 * 1024;

    explicit LinkServer(IoThread& io, QObject* parent = nullptr);
    ~LinkServer() override;

    // Opens the listening socket on all addresses (IPv4 and IPv6 where
    // available). Port 0 picks a free port. On failure returns false, fills
    // *error with the system's reason and the service stays stopped.
    bool start(quint16 port, QString* error = nullptr);
    // The budgets of connections that have sent no status line yet, for the next start().
    void setPeerBudgets(int unidentified, int unidentifiedPerAddress);
    enum class StartFailure { None, AccessDenied, AddressInUse, Other };
    // Why the last start() failed; None after a successful one.
    StartFailure lastStartFailure() const;
    // Closes the listening socket and every connection (no events follow).
    void stop();
    bool isListening() const;
    quint16 port() const;

    // Queues bytes for one connection. True when the connection exists and
    // took them; false when it is gone or its output queue is full.
    bool send(ConnectionId connection, const QByteArray& bytes);
    // Closes one connection; a Disconnected event follows.
    void close(ConnectionId connection);

    int connectionCount() const;
    // Lines framed since start (for the benchmark and diagnostics).
    quint64 linesReceived() const;
    // Lines that were neither a status line nor a configuration record.
    quint64 noiseLines() const;
    // Connections closed for a line over MaxLineBytes, since the program started.
    quint64 longLineCloses() const;

    // What the link has done since the program started.
    struct Counters {
        quint64 lines = 0;
        quint64 reports = 0; // status reports handed on, one per rig per batch at most
        quint64 batches = 0;
        quint64 noiseLines = 0;
        quint64 longLineCloses = 0;
        quint64 heldCloses = 0;         // closed for holding too much (LinkLimits)
        quint64 refusedConnections = 0; // refused at the connection cap
        quint64 unidentifiedCloses = 0; // closed to keep connections without a status line in budget
    };
    Counters counters() const;

signals:
    void batchReady(const LinkBatch& batch);
    // The link's own notes (oversized line, unexpected error, ...).
    void note(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
