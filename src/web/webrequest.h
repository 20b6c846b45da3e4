#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QPair>
#include <QString>
#include <QUrl>

// One web request as callers hand it to WebClient, and the answer they get.

enum class WebVerb { Get, Post, Head };

struct WebRequest {
    // "http://" or "https://", host, optional ":port", path and query.
    QString address;
    WebVerb verb = WebVerb::Get;
    // Sent after the header block (normally with Post).
    QByteArray body;
    // Extra header lines of the caller, separated by CR LF.
    QString headerText;
    // Cookies to send: name=value pairs joined by "; ".
    QString cookieText;
    // The value of a Referer line, when not empty.
    QString referrer;
    // False: a redirect ends the request with BadRedirect and nothing is sent
    // on, for requests whose body must reach this address only.
    bool followRedirects = true;
};

enum class WebError {
    None,
    InvalidAddress, // not an http:// or https:// address
    BadSetting,     // the proxy text or the CA file of WebOptions is unusable
    NoConnection,   // host unknown, connection refused, proxy unreachable
    Interrupted,    // the connection broke before the answer was complete
    Timeout,        // no complete answer within WebOptions::timeoutMs
    Tls,            // certificate not trusted, handshake failed
    ErrorStatus,    // the server answered with a status of 400 or more
    BodyTooLarge,   // the body passed WebOptions::maxBodyBytes
    BadRedirect,    // too many redirects, or one to a less safe address
    Other,
};

struct WebAnswer {
    WebError error = WebError::None;
    // HTTP status of the last answer; 0 when none arrived.
    int status = 0;
    // The body, at most WebOptions::maxBodyBytes (cut there on BodyTooLarge).
    QByteArray body;
    // The response header block: status line and header lines, joined by CR LF.
    QByteArray head;
    // Every cookie the answers set, redirects on the way included, in order.
    QList<QNetworkCookie> cookies;
    // Where the answer finally came from.
    QUrl url;
    // Technical reason for the log file; never holds the address's query.
    QString detail;

    bool ok() const { return error == WebError::None; }
    // The body as text: web services answer in UTF-8; bad bytes become U+FFFD.
    QString text() const { return QString::fromUtf8(body); }
    // Why it failed, in the operator's words, with the host; empty when ok.
    QString errorText() const;
};

// An address split the way the request uses it.
struct WebAddress {
    bool valid = false;
    bool secure = false;
    QString host;
    // The port connected to: the address's own, else 80 (http) or 443 (https).
    int port = 0;
    // Path and query as sent in the request line; "/" when the address has none.
    QByteArray target;
    // The address for QNetworkAccessManager (no fragment, no default port).
    QUrl url;

    static WebAddress parse(const QString& address);
};

using WebHeaderList = QList<QPair<QByteArray, QByteArray>>;

namespace WebHeaders {
// The header block of a request: the caller's header text, then each default
// line not already in it, then Referer and Cookie; lines joined by CR LF.
QString assemble(const WebRequest& request);
// The user agent sent with the request.
QString userAgent(const WebRequest& request);
// The lines of a header block as name/value pairs. Lines without a valid
// header name are dropped and control characters are taken out of values, so
// no text can smuggle in a header or a second request.
WebHeaderList split(const QString& block);
} // namespace WebHeaders
