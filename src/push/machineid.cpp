#include "push/machineid.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>

namespace MachineId {

QStringList defaultSources()
{
    return {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
}

QString of(const QStringList& sources)
{
    QByteArray id;
    for (const QString& path : sources) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            id = file.read(256).trimmed();
        if (!id.isEmpty())
            break;
    }
    // A system without a machine id (a bare container): its host name at least stays put.
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    // Salted, so the hash does not match what other programs derive from the same id.
    const QByteArray hash = QCryptographicHash::hash("rigmonitor push\n" + id, QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(32));
}

} // namespace MachineId
