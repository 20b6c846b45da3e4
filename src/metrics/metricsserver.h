#pragma once

#include "metrics/scrapescheduler.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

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
// the registry's (GUI) thread: the scrapes go to a ScrapeScheduler, which
// copies the registry's figures there in one quick pass and formats them on a
// worker thread, so the window and the rig reports never wait for a scrape of
// a large farm.
class MetricsServer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 8;
    static constexpr int MaxRequestBytes = 8 * 1024;
    static constexpr int DefaultIdleTimeoutMs = 5000;
    static constexpr int DefaultHeadDeadlineMs = 3000;

    MetricsServer(const RigRegistry& registry, const LinkServer& link, QObject* parent = nullptr);
    ~MetricsServer() override;

    // On failure returns false and fills *error with the system's reason.
    bool listen(const MetricsEndpoint& endpoint, QString* error = nullptr);
    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:9101/metrics", for the run log.
    QString url() const;

    // A connection whose request head is not complete this long after it
    // was accepted is closed, however it trickles in.
    void setHeadDeadline(int ms) { m_headDeadlineMs = ms; }
    // A connection that takes no bytes of its answer for this long is closed.
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }
    int connectionCount() const { return m_connections; }

    // Where each scrape learns whether the service runs and which alarm
    // limits are in force (called on this object's thread). Without one, a
    // scrape says the service is stopped and no limit is set.
    void setFacts(std::function<MonitorFacts()> facts) { m_facts = std::move(facts); }

private:
    class Connection;
    void acceptPending();
    bool dropOldestWaitingForHead();

    const RigRegistry& m_registry;
    const LinkServer& m_link;
    std::function<MonitorFacts()> m_facts;
    QTcpServer* m_server;
    ScrapeScheduler m_scrapes;
    int m_headDeadlineMs = DefaultHeadDeadlineMs;
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
    int m_connections = 0;
};
