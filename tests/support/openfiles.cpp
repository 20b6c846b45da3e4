/*
 * Reads /proc to tell which descriptors a process holds and which children it has. Processes and
 * descriptors can vanish while they are being listed, so an entry that can no longer be read is
 * skipped.
 */
#include "openfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace OpenFiles {

namespace {
QString fdFolder(qint64 pid)
{
    // A pid of 0 stands for the calling process.
    return pid == 0 ? QStringLiteral("/proc/self/fd") : QStringLiteral("/proc/%1/fd").arg(pid);
}

// The link as the kernel writes it ("socket:[123]"): QFile::symLinkTarget
// would make that a path inside the folder.
QString linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink() adds no terminating zero, so the length bounds the text; a failure (-1) gives an
    // empty string.
    return length > 0 ? QFile::decodeName(QByteArray(buffer, length)) : QString();
}
} // namespace

QSet<QString> targets(qint64 pid)
{
    QSet<QString> found;
    const QDir folder(fdFolder(pid));
    // System keeps links whose target is no real path, such as "socket:[123]".
    for (const QString& name : folder.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (name.toInt() < 3)
            continue;
        const QString target = linkText(folder.filePath(name));
        if (!target.isEmpty())
            found.insert(target);
    }
    return found;
}

QSet<QString> inheritable()
{
    QSet<QString> found;
    const QDir folder(fdFolder(0));
    for (const QString& name : folder.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        if (fd < 3)
            continue;
        // fcntl() sees only the calling process's descriptors, which is why this function takes no
        // pid.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags < 0 || (flags & FD_CLOEXEC))
            continue; // gone meanwhile (the listing's own), or closed on exec
        // The number keeps two descriptors on the same target apart in the set.
        found.insert(QStringLiteral("fd %1 → %2").arg(fd).arg(linkText(folder.filePath(name))));
    }
    return found;
}

QList<qint64> children(qint64 pid, const QString& name)
{
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " leaves the state at 0 and the parent at 1: "7 (a) b) S 5" gives "S", "5".
        // The kernel cuts the name to 15 characters, so "loopback-pushservice" is compared as
        // "loopback-pushse".
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == pid &&
            QString::fromUtf8(line.mid(open + 1, close - open - 1)) == name.left(15))
            found << child;
    }
    return found;
}

} // namespace OpenFiles
