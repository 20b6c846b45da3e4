#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>

#include <functional>

// What the server answers to one request.
struct CannedAnswer {
    enum class Mode {
        Normal,       // head and body, Content-Length set
        NeverAnswer,  // keeps the connection open and says nothing
        CloseHalfWay, // announces the whole body, sends half of it, closes
        Stream,       // announces streamBytes and sends them in pieces as the client reads
        HeadOnly,     // the head alone, announcing streamBytes (what a HEAD request gets)
    };

    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Mode::Normal;
    int delayMs = 0; // wait this long before answering
    qint64 streamBytes = 0;
    // Without Content-Length the body runs until the server closes the connection.
    bool announceLength = true;

    static CannedAnswer text(const QByteArray& body, int status = 200,
                             const QByteArray& contentType = "text/plain; charset=utf-8");
    static CannedAnswer json(const QByteArray& body) { return text(body, 200, "application/json"); }
    static CannedAnswer redirect(int status, const QByteArray& location);
    CannedAnswer& withHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
};

// One request as the server read it.
struct RecordedRequest {
    QByteArray requestLine; // "GET /path?q=1 HTTP/1.1"
    QByteArray method;
    QByteArray target; // as written: "/path?q=1", or the whole address when sent to a proxy
    QByteArray path;   // the target's path, without query
    QByteArray head;   // the header lines after the request line, joined by CR LF
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first value of a header (name in any case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for tests: it serves
// canned answers per path (or a responder's answers), records every request,
// and speaks HTTPS with TestCertificate::shared() when asked to. Unknown paths
// get 404. Also serves as an HTTP proxy: absolute targets are routed by path.
class LoopbackHttpServer : public QTcpServer {
    Q_OBJECT
public:
    enum class Scheme { Http, Https };
    using Responder = std::function<CannedAnswer(const RecordedRequest&)>;

    explicit LoopbackHttpServer(Scheme scheme = Scheme::Http, QObject* parent = nullptr);

    // Listens on 127.0.0.1, on `port` (0: a free one); false (with errorText()) when it cannot.
    bool start(quint16 port = 0);
    QString errorText() const { return m_error; }
    // "http://127.0.0.1:PORT" followed by `pathAndQuery`.
    QString url(const QString& pathAndQuery = QString()) const;

    void setAnswer(const QByteArray& path, const CannedAnswer& answer);
    void setResponder(const QByteArray& path, Responder responder);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    // Connections accepted so far (TLS handshakes that failed included).
    int connectionCount() const { return m_connections; }

signals:
    void requestReceived(const RecordedRequest& request);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class LoopbackConnection;
    CannedAnswer answerFor(const RecordedRequest& request) const;
    void record(const RecordedRequest& request);

    Scheme m_scheme;
    QString m_error;
    QHash<QByteArray, Responder> m_responders;
    QList<RecordedRequest> m_requests;
    int m_connections = 0;
};
