#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThreadPool>

class LinkServer;
class QTcpServer;
class RigRegistry;

// Where the metrics endpoint listens.
struct MetricsEndpoint {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0; // 0 picks a free port
};

// Serves GET /metrics (the Prometheus text format) for an occasional
// scraper; any other request gets 404, a malformed one is closed. Lives on
// the registry's (GUI) thread: a scrape copies the registry's figures there in
// one quick pass and formats them on a worker thread, so the window and the
// rig reports never wait for a scrape of a large farm.
class MetricsServer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 8;
    static constexpr int MaxRequestBytes = 8 * 1024;
    static constexpr int DefaultIdleTimeoutMs = 5000;

    MetricsServer(const RigRegistry& registry, const LinkServer& link, QObject* parent = nullptr);
    ~MetricsServer() override;

    // On failure returns false and fills *error with the system's reason.
    bool listen(const MetricsEndpoint& endpoint, QString* error = nullptr);
    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:9101/metrics", for the run log.
    QString url() const;

    // A connection that neither sends nor takes bytes for this long is closed.
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }
    int connectionCount() const { return m_connections; }

private:
    class Connection;
    void acceptPending();

    const RigRegistry& m_registry;
    const LinkServer& m_link;
    QTcpServer* m_server;
    QThreadPool m_formatters;
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
    int m_connections = 0;
};
