#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

// The kernel's ARP table, the Linux counterpart of the Windows SendARP call:
// the hardware address of a LAN peer, by its IPv4 address.

// IP -> hardware address (lower case, "aa:bb:cc:dd:ee:ff") of every complete
// entry. A missing or unreadable file reads as empty.
QHash<QString, QString> readArpTable(const QString& arpFile = QStringLiteral("/proc/net/arp"));
// Empty when the IP has no complete entry.
QString hardwareAddressFor(const QString& ip, const QString& arpFile = QStringLiteral("/proc/net/arp"));

// The table read at most a few times a second, however many rigs connect at
// once: a burst of reconnecting rigs asks for each of them.
class ArpCache {
public:
    explicit ArpCache(QString arpFile = QStringLiteral("/proc/net/arp"));

    QString lookup(const QString& ip);

private:
    void reload();

    QString m_file;
    QHash<QString, QString> m_table;
    QElapsedTimer m_age;
};
