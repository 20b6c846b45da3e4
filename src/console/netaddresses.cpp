/*
 * Sorts the IPv4 addresses of the interfaces that are up into three groups and joins them, so that
 * the main window, which preselects the first entry, offers a LAN address if there is one.
 */
#include "console/netaddresses.h"

#include <QNetworkInterface>

QStringList localIPv4Addresses()
{
    QStringList lan;
    QStringList linkLocal;
    QStringList loopback;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // Whatever is neither loopback nor link-local counts as LAN, public addresses
            // included.
            QStringList& group = address.isLoopback() ? loopback : address.isLinkLocal() ? linkLocal : lan;
            const QString text = address.toString();
            if (!lan.contains(text) && !linkLocal.contains(text) && !loopback.contains(text))
                group.append(text);
        }
    }
    return lan + linkLocal + loopback;
}
