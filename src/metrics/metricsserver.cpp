#include "metrics/metricsserver.h"

#include "metrics/exposition.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

QByteArray response(const char* status, const char* contentType, const QByteArray& body)
{
    QByteArray head = "HTTP/1.1 ";
    head += status;
    head += "\r\nContent-Type: ";
    head += contentType;
    head += "\r\nContent-Length: ";
    head += QByteArray::number(body.size());
    // One request per connection: a scraper every few seconds gains nothing
    // from keeping it, and the server keeps no state between requests.
    head += "\r\nConnection: close\r\n\r\n";
    return head;
}

enum class Request { Incomplete, Malformed, Metrics, Other };

// Reads the head of an HTTP/1.x request; only its request line matters.
Request readRequest(const QByteArray& bytes)
{
    qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        end = bytes.indexOf("\n\n");
    if (end < 0)
        return Request::Incomplete;
    QByteArrayView line = QByteArrayView(bytes).first(bytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    if (first <= 0 || last <= first + 1)
        return Request::Malformed;
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, last - first - 1);
    const QByteArrayView version = line.sliced(last + 1);
    const bool tokenOk =
        std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!tokenOk || !target.startsWith('/') || target.contains(' ') || !version.startsWith("HTTP/1."))
        return Request::Malformed;
    const qsizetype query = target.indexOf('?');
    const QByteArrayView path = query < 0 ? target : target.first(query);
    return method == "GET" && path == "/metrics" ? Request::Metrics : Request::Other;
}

} // namespace

// One scraper's connection: reads one request, answers it, closes.
class MetricsServer::Connection : public QObject {
public:
    Connection(MetricsServer& server, QTcpSocket* socket)
        : QObject(&server), m_server(server), m_socket(socket)
    {
        ++m_server.m_connections;
        socket->setParent(this);
        // The head has a fixed time from the accept: a peer that trickles a
        // byte now and then must not hold its place for ever.
        m_headDeadline.setSingleShot(true);
        connect(&m_headDeadline, &QTimer::timeout, this, &Connection::drop);
        m_headDeadline.start(server.m_headDeadlineMs);
        m_idle.setSingleShot(true);
        m_idle.setInterval(server.m_idleTimeoutMs);
        connect(&m_idle, &QTimer::timeout, this, &Connection::drop);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            m_idle.start();
            pump();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            // A scraper that gave up takes its request along.
            m_server.m_scrapes.withdraw(this);
            deleteLater();
        });
        read();
    }
    ~Connection() override { leaveCount(); }

    bool waitsForItsHead() const { return !m_answered && m_counted; }
    void dropForNewcomer() { drop(); }

private:
    void read()
    {
        if (m_answered) {
            m_socket->skip(m_socket->bytesAvailable()); // no second request on this connection
            return;
        }
        m_request += m_socket->read(MaxRequestBytes + 1 - m_request.size());
        switch (readRequest(m_request)) {
        case Request::Incomplete:
            if (m_request.size() > MaxRequestBytes)
                drop();
            return;
        case Request::Malformed:
            drop();
            return;
        case Request::Other:
            m_answered = true;
            m_headDeadline.stop();
            send(response("404 Not Found", "text/plain; charset=utf-8", "404 Not Found\n"),
                 "404 Not Found\n");
            return;
        case Request::Metrics:
            m_answered = true;
            m_headDeadline.stop();
            serveMetrics();
            return;
        }
    }

    void serveMetrics()
    {
        // No timer while the farm is formatted: that is no silence of the scraper's.
        const bool queued = m_server.m_scrapes.request(this, [this](const QByteArray& body) {
            send(response("200 OK", ExpositionContentType, body), body);
        });
        if (!queued)
            send(
                response("503 Service Unavailable", "text/plain; charset=utf-8", "503 Service Unavailable\n"),
                "503 Service Unavailable\n");
    }

    void send(const QByteArray& head, const QByteArray& body)
    {
        m_idle.start();
        m_socket->write(head);
        m_body = body;
        m_sending = true;
        pump();
    }

    // Hands the body to the socket a slice at a time: the socket writes all
    // it holds at once, and megabytes in one system call would hold up the
    // thread for milliseconds.
    void pump()
    {
        while (m_sent < m_body.size() && m_socket->bytesToWrite() < SliceBytes) {
            const qsizetype slice = std::min(SliceBytes, m_body.size() - m_sent);
            m_socket->write(m_body.constData() + m_sent, slice);
            m_sent += slice;
        }
        if (m_sending && m_sent == m_body.size() && !m_closing) {
            m_closing = true;
            m_body.clear();
            // Closes once everything is written; disconnected() then ends the connection.
            m_socket->disconnectFromHost();
        }
    }

    // A dropped connection gives its place back at once, not when deleted.
    void leaveCount()
    {
        if (m_counted) {
            m_counted = false;
            --m_server.m_connections;
        }
    }

    void drop()
    {
        leaveCount();
        m_headDeadline.stop();
        m_idle.stop();
        m_server.m_scrapes.withdraw(this);
        m_socket->abort();
        deleteLater();
    }

    MetricsServer& m_server;
    QTcpSocket* m_socket;
    QTimer m_headDeadline;
    QTimer m_idle;
    static constexpr qsizetype SliceBytes = 256 * 1024;

    QByteArray m_request;
    QByteArray m_body;
    qsizetype m_sent = 0;
    bool m_answered = false;
    bool m_sending = false;
    bool m_closing = false;
    bool m_counted = true;
};

MetricsServer::MetricsServer(const RigRegistry& registry, const LinkServer& link, QObject* parent)
    : QObject(parent), m_registry(registry), m_link(link), m_server(new QTcpServer(this)),
      m_scrapes([this] { return takeSnapshot(m_registry, m_link, m_facts ? m_facts() : MonitorFacts()); })
{
    connect(m_server, &QTcpServer::newConnection, this, &MetricsServer::acceptPending);
}

MetricsServer::~MetricsServer()
{
    // Connections go first: none may count itself out of a server that is gone.
    m_server->close();
    // Connection has no meta-object of its own, so findChildren<Connection*>
    // would take every child (the QTcpServer too): pick them out by type.
    const QObjectList children = this->children();
    for (QObject* child : children)
        delete dynamic_cast<Connection*>(child);
    // m_scrapes, destroyed next, cancels a format nobody waits for any more.
}

bool MetricsServer::listen(const MetricsEndpoint& endpoint, QString* error)
{
    if (m_server->listen(endpoint.address, endpoint.port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

bool MetricsServer::isListening() const
{
    return m_server->isListening();
}

quint16 MetricsServer::port() const
{
    return m_server->serverPort();
}

QString MetricsServer::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_server->serverAddress().toString());
    url.setPort(m_server->serverPort());
    url.setPath(QStringLiteral("/metrics"));
    return url.toString();
}

void MetricsServer::acceptPending()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // When full, the oldest peer still owing its request head makes room:
        // peers that connect and say nothing must not keep a scraper out.
        if (m_connections >= MaxConnections && !dropOldestWaitingForHead()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(*this, socket);
    }
}

bool MetricsServer::dropOldestWaitingForHead()
{
    // children() keeps the order of creation: the first match is the oldest.
    const QObjectList children = this->children();
    for (QObject* child : children) {
        auto* connection = dynamic_cast<Connection*>(child);
        if (connection && connection->waitsForItsHead()) {
            connection->dropForNewcomer();
            return true;
        }
    }
    return false;
}
