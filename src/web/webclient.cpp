/*
 * Runs each web request as a Job that lasts until its answer is delivered or the request is
 * dropped. fetch() checks settings and address, starts one timer and calls send(), which sends a
 * single hop; the reply's signals then lead to checkDeclaredLength(), readBody() and onFinished().
 * onFinished() either goes back to send() through followRedirect() or ends in finish(), which
 * delivers the answer from the event loop. A timeout, an oversized body or a destroyed context can
 * end the job earlier, so finish() and drop() both detach the reply.
 */
#include "web/webclient.h"

#include "base/clock.h"
#include "web/webcookies.h"
#include "web/webproxy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

namespace {

// Keeps Qt's own buffer small, so a fast server cannot outrun the body limit.
constexpr qint64 ReadBufferBytes = 256 * 1024;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Codes Qt derives from an HTTP status, such as ContentNotFoundError for 404, land in Other here;
// onFinished() therefore looks at the status before it asks for a kind.
WebError errorKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return WebError::None;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::UnknownProxyError:
        return WebError::NoConnection;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProtocolFailure:
        return WebError::Interrupted;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return WebError::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return WebError::Tls;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return WebError::BadRedirect;
    default:
        return WebError::Other;
    }
}

// Qt's error texts name the whole address; its query may carry a token.
QString withoutQuery(QString text, const QUrl& url)
{
    const QString safe = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    for (const QString& full : {url.toString(), url.toDisplayString(), QString::fromLatin1(url.toEncoded())})
        text.replace(full, safe);
    return text;
}

// Rebuilds the header block from Qt's parsed pairs. WebCookies::fromHead() reads it line by line,
// so a second cookie without its own Set-Cookie name in front would be lost.
QByteArray responseHead(const QNetworkReply* reply, int status)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' +
                      reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        // Qt joins repeated Set-Cookie lines with "\n"; give each its own line.
        const QByteArrayList values =
            name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? value.split('\n') : QByteArrayList{value};
        for (const QByteArray& one : values)
            head += "\r\n" + name + ": " + one;
    }
    return head;
}

bool sameOrigin(const WebAddress& a, const WebAddress& b)
{
    return a.secure == b.secure && a.host.compare(b.host, Qt::CaseInsensitive) == 0 && a.port == b.port;
}

} // namespace

// What one request keeps from hop to hop. It is the context object of its reply and timer
// connections, so deleting it also ends them.
class WebClient::Job : public QObject {
public:
    Job(QObject* parent, const WebRequest& request, const QObject* context, Handler done)
        : QObject(parent), request(request), context(context), done(std::move(done))
    {
        timer.setSingleShot(true);
    }
    ~Job() override { dropReply(); }

    void dropReply()
    {
        if (!reply)
            return;
        // abort() emits finished() at once, which would run onFinished() for a reply being given
        // up. deleteLater() is needed because this can be called from one of the reply's own
        // signals.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }

    WebRequest request; // the current hop
    WebAddress address;
    // Cookie and Authorization lines go only to the site first asked.
    bool leftFirstSite = false;
    WebAddress firstAddress;
    QPointer<const QObject> context;
    Handler done;
    QTimer timer;
    QPointer<QNetworkReply> reply;
    WebAnswer answer;
    int redirects = 0;
    QString tlsDetail;
    bool finished = false;
};

WebClient::WebClient(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_manager(new QNetworkAccessManager(this))
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setProxyFactory(new WebProxyFactory({}));
}

WebClient::~WebClient()
{
    // Before the manager goes, so no reply finishes into a half-destroyed client.
    const QSet<Job*> jobs = std::exchange(m_jobs, {});
    qDeleteAll(jobs);
}

bool WebClient::setOptions(const WebOptions& options)
{
    m_options = options;
    m_settingsOk = true;
    m_extraCertificates.clear();
    if (!options.caFile.isEmpty()) {
        m_extraCertificates = QSslCertificate::fromPath(options.caFile, QSsl::Pem);
        if (m_extraCertificates.isEmpty())
            m_settingsOk = false;
    }
    const auto proxies = WebProxyFactory::parse(options.proxy);
    // An empty proxy text parses to an empty map, not to nullopt, and means direct. A bad text
    // installs an empty map too, but fetch() then refuses new requests with BadSetting.
    if (!proxies)
        m_settingsOk = false;
    m_manager->setProxyFactory(new WebProxyFactory(proxies.value_or(WebProxyFactory::ProxyMap())));
    return m_settingsOk;
}

void WebClient::fetch(const WebRequest& request, const QObject* context, Handler done)
{
    auto* job = new Job(this, request, context ? context : this, std::move(done));
    m_jobs.insert(job);
    if (context && context != this)
        connect(context, &QObject::destroyed, job, [this, job] { drop(job); });

    job->address = WebAddress::parse(request.address);
    job->firstAddress = job->address;
    job->answer.url = job->address.url;
    if (!m_settingsOk)
        return finish(job, WebError::BadSetting);
    if (!job->address.valid)
        return finish(job, WebError::InvalidAddress);

    connect(&job->timer, &QTimer::timeout, job, [this, job] { finish(job, WebError::Timeout); });
    // Started once and not again for a redirect, so the limit covers all hops together. A value of
    // 0 or less becomes 1 ms.
    job->timer.start(qMax(1, m_options.timeoutMs));
    send(job);
}

void WebClient::send(Job* job)
{
    const WebRequest& r = job->request;
    QNetworkRequest request(job->address.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    request.setRawHeader("User-Agent", WebHeaders::userAgent(r).toUtf8());
    // Names already set, in lower case. A caller's line "Cookie: a=1" with the cookie text "b=2"
    // goes out as "Cookie: a=1; b=2"; a User-Agent line replaces the one set above instead of
    // joining it.
    QList<QByteArray> seen;
    for (const auto& [name, value] : WebHeaders::split(WebHeaders::assemble(r))) {
        const QByteArray lower = name.toLower();
        if (job->leftFirstSite && (lower == "cookie" || lower == "authorization"))
            continue;
        // A name given twice is sent once with both values, as HTTP allows.
        if (seen.contains(lower) && lower != "user-agent") {
            request.setRawHeader(name, request.rawHeader(name) + (lower == "cookie" ? "; " : ", ") + value);
        } else {
            request.setRawHeader(name, value);
            seen.append(lower);
        }
    }

    if (job->address.secure) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!m_extraCertificates.isEmpty())
            tls.addCaCertificates(m_extraCertificates);
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = nullptr;
    switch (r.verb) {
    case WebVerb::Get:
        reply =
            r.body.isEmpty() ? m_manager->get(request) : m_manager->sendCustomRequest(request, "GET", r.body);
        break;
    case WebVerb::Post:
        reply = m_manager->post(request, r.body);
        break;
    case WebVerb::Head:
        reply = m_manager->head(request);
        break;
    }
    job->reply = reply;
    // Qt stops taking data from the socket when this buffer is full, so readBody() has to drain it
    // for the transfer to go on.
    reply->setReadBufferSize(ReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, job, [this, job] { checkDeclaredLength(job); });
    connect(reply, &QIODevice::readyRead, job, [this, job] { readBody(job); });
    // Nothing here ignores the errors, so the handshake fails; the first text is kept because
    // onFinished() reports it instead of Qt's general one.
    connect(reply, &QNetworkReply::sslErrors, job, [job](const QList<QSslError>& errors) {
        if (!errors.isEmpty())
            job->tlsDetail = errors.first().errorString();
    });
    connect(reply, &QNetworkReply::finished, job, [this, job] { onFinished(job); });
}

// Ends the request on the announced length, before the body is read to the limit. A length equal
// to the limit passes, and a redirect is not judged by its length.
void WebClient::checkDeclaredLength(Job* job)
{
    const int status = job->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = job->reply->header(QNetworkRequest::ContentLengthHeader);
    // A HEAD answer gives the length of a body it does not send.
    if (job->request.verb != WebVerb::Head && !isRedirect(status) && length.isValid() &&
        length.toLongLong() > m_options.maxBodyBytes) {
        job->answer.status = status;
        finish(job, WebError::BodyTooLarge);
    }
}

void WebClient::readBody(Job* job)
{
    // At most one byte more than the limit is asked for, enough to notice an overflow: with a
    // limit of 10 and 8 bytes held, at most 3 are read, and a body of 11 is cut to 10 and refused.
    QByteArray& body = job->answer.body;
    // read(n) sets aside n bytes before it reads: ask for what has arrived,
    // not for the whole limit (8 MiB on every small answer).
    body += job->reply->read(qMin(job->reply->bytesAvailable(), m_options.maxBodyBytes + 1 - body.size()));
    if (body.size() > m_options.maxBodyBytes) {
        body.truncate(m_options.maxBodyBytes);
        job->answer.status = job->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        finish(job, WebError::BodyTooLarge);
    }
}

void WebClient::onFinished(Job* job)
{
    QNetworkReply* reply = job->reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    WebAnswer& answer = job->answer;
    answer.status = status;
    if (status > 0) {
        answer.head = responseHead(reply, status);
        answer.cookies += WebCookies::fromHead(answer.head);
    }
    // Takes what no readyRead has delivered. This may pass the limit and finish the job, which
    // also drops the reply; hence the check that follows.
    if (reply->bytesAvailable() > 0)
        readBody(job);
    if (job->finished)
        return;

    const QString detail = withoutQuery(reply->errorString(), answer.url);
    if (status > 0 && isRedirect(status) && reply->hasRawHeader("Location"))
        return followRedirect(job, reply->rawHeader("Location"));
    // Must come before the error check, since Qt reports such answers as errors too and a 404
    // would otherwise become Other.
    if (status >= 400)
        return finish(job, WebError::ErrorStatus, detail);
    if (reply->error() != QNetworkReply::NoError) {
        const WebError kind = errorKind(reply->error());
        return finish(job, kind,
                      kind == WebError::Tls && !job->tlsDetail.isEmpty() ? job->tlsDetail : detail);
    }
    if (status <= 0)
        return finish(job, WebError::Other, detail);
    finish(job, WebError::None);
}

void WebClient::followRedirect(Job* job, const QByteArray& location)
{
    const int status = job->answer.status;
    // A relative Location is resolved against the hop that sent it: from "/a/b", "c?x=1" leads to
    // "/a/c?x=1" on the same host.
    const WebAddress next =
        WebAddress::parse(job->answer.url.resolved(QUrl::fromEncoded(location)).toString(QUrl::FullyEncoded));
    // The count goes up before the comparison: with maxRedirects 5, five redirects are followed
    // and the sixth fails.
    if (!job->request.followRedirects || ++job->redirects > m_options.maxRedirects || !next.valid ||
        (job->address.secure && !next.secure))
        return finish(
            job, WebError::BadRedirect,
            QUrl::fromEncoded(location).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).left(200));

    WebRequest& r = job->request;
    // 303 turns everything but HEAD into a GET, 301 and 302 only a POST; 307 and 308 repeat verb
    // and body unchanged.
    if (status == 303 || ((status == 301 || status == 302) && r.verb == WebVerb::Post)) {
        if (r.verb != WebVerb::Head)
            r.verb = WebVerb::Get;
        r.body.clear();
    }
    // Needs the address and head of the hop that answered, so it runs before both are replaced
    // below. Cookies set by one origin are not passed to another.
    if (sameOrigin(job->address, next))
        r.cookieText = WebCookies::merge(r.cookieText, WebCookies::fromHead(job->answer.head), m_clock.now());
    // Once set it stays set: a chain that goes from the first site to another and back sends no
    // Cookie or Authorization line on the return.
    job->leftFirstSite = job->leftFirstSite || !sameOrigin(job->firstAddress, next);
    job->address = next;
    job->answer.url = next.url;
    job->answer.body.clear();
    job->answer.head.clear();
    job->answer.status = 0;
    job->dropReply();
    send(job);
}

void WebClient::finish(Job* job, WebError error, const QString& detail)
{
    if (job->finished)
        return;
    job->finished = true;
    job->timer.stop();
    job->dropReply();
    job->answer.error = error;
    job->answer.detail = detail;
    QTimer::singleShot(0, job, [this, job] {
        m_jobs.remove(job);
        const bool wanted = !job->context.isNull();
        // The handler may destroy the client and the job with it, so all it needs is moved to
        // locals and nothing of either is touched after the call.
        const Handler done = std::move(job->done);
        const WebAnswer answer = std::move(job->answer);
        job->deleteLater();
        if (wanted && done)
            done(answer);
    });
}

void WebClient::drop(Job* job)
{
    m_jobs.remove(job);
    job->finished = true;
    // finish() may already have queued a delivery; without a handler it comes to nothing.
    job->done = nullptr;
    job->timer.stop();
    job->dropReply();
    job->deleteLater();
}
