#pragma once

#include "web/webrequest.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>

#include <functional>

class Clock;
class QNetworkAccessManager;

struct WebOptions {
    // Time for the whole request, redirects included.
    int timeoutMs = 15000;
    // A longer body is cut here and the request answers BodyTooLarge.
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    int maxRedirects = 5;
    // "http=host:port" (see WebProxyFactory); empty: direct.
    QString proxy;
    // PEM file of certificates trusted beside the system's own.
    QString caFile;
};

// Sends web requests for the whole program: one QNetworkAccessManager, one
// answer per request, never a wait on the caller's thread. Create it on the
// GUI thread and call it there.
//
// The request goes out with the header block WebHeaders::assemble gives,
// HTTP/1.1, no cache and no cookie jar: the caller's cookie text is all that
// is sent, and the cookies the answer sets come back in WebAnswer::cookies.
// Redirects are followed up to WebOptions::maxRedirects; never from https to
// http, and the cookie text and any Authorization line stay with the first
// site when a redirect leaves it.
class WebClient : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const WebAnswer&)>;

    explicit WebClient(const Clock& clock, QObject* parent = nullptr);
    ~WebClient() override;

    // False when the proxy text or the CA file cannot be used; every request
    // then answers BadSetting until good options are set.
    bool setOptions(const WebOptions& options);
    const WebOptions& options() const { return m_options; }

    // Starts a request. `done` runs once, later, on this object's thread, with
    // the answer or the reason it failed. When `context` is destroyed first
    // the request is dropped and `done` never runs; a null context means this
    // client. Destroying the client drops every request the same way.
    void fetch(const WebRequest& request, const QObject* context, Handler done);

    int pendingCount() const { return int(m_jobs.size()); }

private:
    class Job;

    void send(Job* job);
    void checkDeclaredLength(Job* job);
    void readBody(Job* job);
    void onFinished(Job* job);
    void followRedirect(Job* job, const QByteArray& location);
    // Ends the job: `done` runs from the event loop, never from inside fetch().
    void finish(Job* job, WebError error, const QString& detail = {});
    void drop(Job* job);

    const Clock& m_clock;
    QNetworkAccessManager* m_manager;
    WebOptions m_options;
    bool m_settingsOk = true;
    QList<QSslCertificate> m_extraCertificates;
    QSet<Job*> m_jobs;
};
