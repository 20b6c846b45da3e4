#include "riglink/arptable.h"

#include <QFile>

#include <cctype>

namespace {
// An age after which the table is read again; sooner for an IP that is
// missing, since the kernel adds a peer's entry as it connects.
constexpr qint64 MaxAgeMs = 2000;
constexpr qint64 MissRetryMs = 200;

bool isHardwareAddress(QByteArrayView text)
{
    // "aa:bb:cc:dd:ee:ff", and not the all-zero address of an incomplete entry.
    if (text.size() != 17)
        return false;
    bool nonZero = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            if (c != ':')
                return false;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            nonZero = nonZero || c != '0';
        } else {
            return false;
        }
    }
    return nonZero;
}
} // namespace

QHash<QString, QString> readArpTable(const QString& arpFile)
{
    QHash<QString, QString> table;
    QFile file(arpFile);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    // Columns: IP address, HW type, Flags, HW address, Mask, Device. The first line is the header.
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> columns = file.readLine().simplified().split(' ');
        if (columns.size() < 4)
            continue;
        bool ok = false;
        const uint flags = columns[2].toUInt(&ok, 16);
        constexpr uint Complete = 0x2; // ATF_COM
        if (!ok || !(flags & Complete) || !isHardwareAddress(columns[3]))
            continue;
        table.insert(QString::fromLatin1(columns[0]), QString::fromLatin1(columns[3]).toLower());
    }
    return table;
}

QString hardwareAddressFor(const QString& ip, const QString& arpFile)
{
    return readArpTable(arpFile).value(ip);
}

ArpCache::ArpCache(QString arpFile) : m_file(std::move(arpFile)) {}

QString ArpCache::lookup(const QString& ip)
{
    if (!m_age.isValid() || m_age.elapsed() > MaxAgeMs)
        reload();
    auto it = m_table.constFind(ip);
    if (it == m_table.cend() && m_age.elapsed() > MissRetryMs) {
        reload();
        it = m_table.constFind(ip);
    }
    return it == m_table.cend() ? QString() : *it;
}

void ArpCache::reload()
{
    m_table = readArpTable(m_file);
    m_age.start();
}
