#pragma once

#include <QHash>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>

#include <optional>

// The proxy setting in the platform's form: entries "http=host:port" and
// "https=host:port" separated by blanks or ";", or one "host:port" for every
// address. An address whose scheme has no entry goes direct.
class WebProxyFactory final : public QNetworkProxyFactory {
public:
    using ProxyMap = QHash<QString, QNetworkProxy>; // by scheme; "" for every scheme

    // The proxies of a setting; an empty text gives none. Entries for schemes
    // we never fetch (ftp, gopher, socks) are skipped; anything else that does
    // not read as scheme=host[:port] makes the whole setting invalid.
    static std::optional<ProxyMap> parse(const QString& setting);

    explicit WebProxyFactory(ProxyMap proxies) : m_proxies(std::move(proxies)) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    ProxyMap m_proxies;
};
