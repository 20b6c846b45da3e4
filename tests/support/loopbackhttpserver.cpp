/*
 * Answers HTTP requests on loopback with prepared replies and keeps a record of what was asked. An
 * accepted socket gets a LoopbackConnection, which gathers bytes until a request is whole, has the
 * server record it, asks the server for the answer and sends that in the answer's mode. One
 * request is handled at a time per connection: a busy flag holds later ones in the buffer until
 * the current answer is out. Everything runs on the event loop through socket signals and timers,
 * so a test must keep its loop turning while it waits.
 */
#include "loopbackhttpserver.h"

#include "testcertificate.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

namespace {

constexpr qsizetype MaxHeadBytes = 64 * 1024;
constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;
constexpr qint64 StreamPiece = 64 * 1024;
// feedStream() adds pieces while less than this is queued, so the queue stays below 256 + 64 = 320
// KiB however long the stream is.
constexpr qint64 StreamBacklog = 256 * 1024;

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray pathOf(const QByteArray& target)
{
    QByteArray path = target;
    if (const qsizetype scheme = path.indexOf("://"); scheme >= 0) {
        const qsizetype slash = path.indexOf('/', scheme + 3);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    return path;
}

} // namespace

CannedAnswer CannedAnswer::text(const QByteArray& body, int status, const QByteArray& contentType)
{
    CannedAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.headers.append({"Content-Type", contentType});
    return answer;
}

CannedAnswer CannedAnswer::redirect(int status, const QByteArray& location)
{
    CannedAnswer answer;
    answer.status = status;
    answer.headers.append({"Location", location});
    return answer;
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a header that is present but empty from one that is absent; header() returns an empty
// value for both.
bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Reads requests off one connection, one after the other, and answers them.
class LoopbackConnection : public QObject {
public:
    // The connection is a child of its socket. When the peer disconnects, the socket is deleted
    // and takes this object along, and with it the timers that have it as context, so a delayed
    // answer can't fire into a deleted object.
    LoopbackConnection(LoopbackHttpServer* server, QTcpSocket* socket)
        : QObject(socket), m_server(server), m_socket(socket)
    {
        connect(socket, &QIODevice::readyRead, this, [this] { readRequests(); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QIODevice::bytesWritten, this, [this] { feedStream(); });
    }

private:
    void readRequests()
    {
        // Bytes are added even while an answer is under way; they wait in the buffer until done()
        // has this called again.
        m_buffer += m_socket->readAll();
        while (!m_busy && takeRequest()) {
        }
    }

    // Takes one whole request off the buffer and answers it.
    bool takeRequest()
    {
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        // No blank line yet, so the head is incomplete: wait for more, unless over 64 KiB have
        // come without one.
        if (headEnd < 0) {
            if (m_buffer.size() > MaxHeadBytes)
                m_socket->abort();
            return false;
        }
        RecordedRequest request;
        const QList<QByteArray> lines = m_buffer.first(headEnd).split('\n');
        request.requestLine = lines.first().trimmed();
        const QList<QByteArray> parts = request.requestLine.split(' ');
        // value() gives an empty array where a malformed request line has too few parts, whereas
        // operator[] would be out of range.
        request.method = parts.value(0);
        request.target = parts.value(1);
        request.path = pathOf(request.target);
        QByteArrayList headLines;
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            headLines.append(line);
            const qsizetype colon = line.indexOf(':');
            // A line without a colon, or with nothing before it, stays in the raw head but isn't
            // listed as a header.
            if (colon <= 0)
                continue;
            const QByteArray name = line.first(colon).trimmed();
            const QByteArray value = line.sliced(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        request.head = headLines.join("\r\n");
        // Checked before the length goes into the sums and the buffer calls below. Text that isn't
        // a number has become 0 by now, meaning no body.
        if (length < 0 || length > MaxBodyBytes) {
            m_socket->abort();
            return false;
        }
        // The body is still arriving. The buffer is left untouched, so the head is parsed again
        // when more bytes come, and nothing is recorded twice.
        if (m_buffer.size() < headEnd + 4 + length)
            return false;
        request.body = m_buffer.mid(headEnd + 4, length);
        // Removes just this request; the start of a following one stays for the next turn of the
        // loop.
        m_buffer.remove(0, headEnd + 4 + length);

        // Recorded before the answer is looked up, so a client that has its answer finds the
        // request in the list, and a directly connected slot can still set the answer for this
        // very request.
        m_server->record(request);
        CannedAnswer answer = m_server->answerFor(request);
        if (request.method == "HEAD" && answer.mode != CannedAnswer::Mode::NeverAnswer) {
            // The head tells the body's length; the body itself stays home.
            answer.streamBytes =
                answer.mode == CannedAnswer::Mode::Stream ? answer.streamBytes : answer.body.size();
            answer.mode = CannedAnswer::Mode::HeadOnly;
        }
        // Has to come before send(): a plain answer runs through done() within that call, and
        // setting the flag afterwards would leave the connection busy for good.
        m_busy = true;
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, this, [this, answer] { send(answer); });
        else
            send(answer);
        return true;
    }

    void send(const CannedAnswer& answer)
    {
        if (answer.mode == CannedAnswer::Mode::NeverAnswer)
            return; // stays busy: nothing more is read or said
        const bool streamed =
            answer.mode == CannedAnswer::Mode::Stream || answer.mode == CannedAnswer::Mode::HeadOnly;
        // For a body of 11 bytes, a HEAD request is told 11 although no body follows, and
        // CloseHalfWay also announces 11 but sends 5.
        const qint64 announced = streamed ? answer.streamBytes : answer.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                          (answer.reason.isEmpty() ? reasonFor(answer.status) : answer.reason) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        if (answer.announceLength)
            head += "Content-Length: " + QByteArray::number(announced) + "\r\n\r\n";
        else
            head += "Connection: close\r\n\r\n";
        // Set before the switch, because done() reads it and may run inside it.
        m_closeWhenDone = !answer.announceLength;
        m_socket->write(head);

        switch (answer.mode) {
        case CannedAnswer::Mode::Normal:
            m_socket->write(answer.body);
            done();
            return;
        case CannedAnswer::Mode::CloseHalfWay:
            m_socket->write(answer.body.first(answer.body.size() / 2));
            // Closes after the queued bytes have been written, so the client does receive the
            // first half. The connection stays busy, so no further request is taken.
            m_socket->disconnectFromHost();
            return;
        case CannedAnswer::Mode::Stream:
            m_streamLeft = answer.streamBytes;
            feedStream();
            return;
        case CannedAnswer::Mode::HeadOnly:
            done();
            return;
        case CannedAnswer::Mode::NeverAnswer:
            return;
        }
    }

    void feedStream()
    {
        // bytesWritten arrives for heads and plain bodies too, and again after a stream's last
        // piece. Without this check those signals would reach done() a second time.
        if (m_streamLeft <= 0)
            return;
        while (m_streamLeft > 0 && m_socket->bytesToWrite() < StreamBacklog &&
               m_socket->state() == QAbstractSocket::ConnectedState) {
            // A stream of 150000 bytes goes out as 65536, 65536 and 18928. If the backlog stops
            // the loop earlier, the next bytesWritten resumes it.
            const qint64 piece = qMin(StreamPiece, m_streamLeft);
            m_socket->write(QByteArray(piece, 'x'));
            m_streamLeft -= piece;
        }
        if (m_streamLeft == 0)
            done();
    }

    // The answer is out: close when its end is the connection's end, else read on.
    void done()
    {
        if (m_closeWhenDone) {
            m_socket->disconnectFromHost();
            return;
        }
        m_busy = false;
        // Requests already in the buffer raise no new readyRead, so reading has to be started
        // again here. The zero timer does it from the event loop, since done() may itself be
        // running inside readRequests().
        QTimer::singleShot(0, this, [this] { readRequests(); });
    }

    LoopbackHttpServer* m_server;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_closeWhenDone = false;
    qint64 m_streamLeft = 0;
};

LoopbackHttpServer::LoopbackHttpServer(Scheme scheme, QObject* parent) : QTcpServer(parent), m_scheme(scheme)
{}

bool LoopbackHttpServer::start(quint16 port)
{
    // Checked before listening, so an unusable certificate shows as a failed start with a reason
    // and not later as failed handshakes.
    if (m_scheme == Scheme::Https && !TestCertificate::shared().isValid()) {
        m_error = TestCertificate::shared().error;
        return false;
    }
    if (!listen(QHostAddress::LocalHost, port)) {
        m_error = errorString();
        return false;
    }
    return true;
}

// Call after start(): until the server listens, serverPort() is 0.
QString LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    const QString scheme = m_scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http");
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(serverPort()) + pathAndQuery;
}

// Wraps the answer in a responder that returns a copy each time. Setting the same path again
// replaces the earlier entry.
void LoopbackHttpServer::setAnswer(const QByteArray& path, const CannedAnswer& answer)
{
    m_responders.insert(path, [answer](const RecordedRequest&) { return answer; });
}

void LoopbackHttpServer::setResponder(const QByteArray& path, Responder responder)
{
    m_responders.insert(path, std::move(responder));
}

CannedAnswer LoopbackHttpServer::answerFor(const RecordedRequest& request) const
{
    // A responder for the exact target (with its query) comes before one for the path.
    const qsizetype query = request.target.indexOf('?');
    const QByteArray target = query < 0 ? request.path : request.path + request.target.mid(query);
    if (const auto it = m_responders.constFind(target); it != m_responders.constEnd())
        return (*it)(request);
    if (const auto it = m_responders.constFind(request.path); it != m_responders.constEnd())
        return (*it)(request);
    return CannedAnswer::text("not found", 404);
}

void LoopbackHttpServer::record(const RecordedRequest& request)
{
    m_requests.append(request);
    emit requestReceived(request);
}

void LoopbackHttpServer::incomingConnection(qintptr descriptor)
{
    // Counted before the socket is set up, so connections that fail below are included.
    ++m_connections;
    QTcpSocket* socket = nullptr;
    if (m_scheme == Scheme::Https) {
        auto* tls = new QSslSocket(this);
        if (!tls->setSocketDescriptor(descriptor)) {
            delete tls;
            return;
        }
        const TestCertificate& certificate = TestCertificate::shared();
        tls->setLocalCertificate(certificate.certificate);
        tls->setPrivateKey(certificate.key);
        // No certificate is asked of the client.
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    // Not stored anywhere: the socket owns it. The socket isn't handed to QTcpServer's pending
    // queue, so nextPendingConnection() won't return it.
    new LoopbackConnection(this, socket);
}
