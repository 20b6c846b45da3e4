/*
 * Turns the proxy setting into a map from scheme to proxy, which Qt then consults through
 * queryProxy() to learn how to connect. One unusable entry fails the whole parse, while a scheme
 * given twice keeps its last proxy.
 */
#include "web/webproxy.h"

#include <QRegularExpression>
#include <QUrl>

std::optional<WebProxyFactory::ProxyMap> WebProxyFactory::parse(const QString& setting)
{
    static const QRegularExpression separators(QStringLiteral("[\\s;]+"));
    ProxyMap proxies;
    for (const QString& entry : setting.split(separators, Qt::SkipEmptyParts)) {
        QString scheme;
        QString server = entry;
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0) {
            scheme = entry.first(eq).toLower();
            server = entry.sliced(eq + 1);
        }
        // Skipped before the server part is read, so even a malformed one does not fail the
        // setting.
        if (scheme == u"ftp" || scheme == u"gopher" || scheme == u"socks")
            continue;
        if (!scheme.isEmpty() && scheme != u"http" && scheme != u"https")
            return std::nullopt;
        // Without a scheme in front, QUrl would take the host of "proxy:8080" for one.
        if (!server.contains(QLatin1String("://")))
            server.prepend(QLatin1String("http://"));
        const QUrl url(server, QUrl::StrictMode);
        // A path of "/" is let through, and a missing port counts as 80.
        if (!url.isValid() || url.scheme() != u"http" || url.host().isEmpty() || url.path().size() > 1 ||
            url.hasQuery() || url.port(80) <= 0)
            return std::nullopt;
        proxies.insert(scheme, QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80))));
    }
    return proxies;
}

QList<QNetworkProxy> WebProxyFactory::queryProxy(const QNetworkProxyQuery& query)
{
    const QString scheme = query.url().scheme().isEmpty() ? query.protocolTag() : query.url().scheme();
    if (const auto it = m_proxies.constFind(scheme.toLower()); it != m_proxies.constEnd())
        return {*it};
    if (const auto it = m_proxies.constFind(QString()); it != m_proxies.constEnd())
        return {*it};
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
}
