#include "base/atomicfile.h"

#include "base/basetexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

AtomicFile::Result failed(int error)
{
    return {false, error != 0 ? error : EIO};
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A file renamed into a folder is on the disk only once the folder is.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A folder that cannot be flushed (some network file systems) keeps the
    // new file all the same; the rename itself has been done.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

namespace AtomicFile {

QString Result::reason() const
{
    return describe(error);
}

QString describe(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return BaseTexts::DiskFull;
    case EFBIG:
        return BaseTexts::FileTooLargeForDisk;
    case EACCES:
    case EPERM:
    case EROFS:
        return BaseTexts::SettingsUnwritable;
    case EISDIR:
        return BaseTexts::IsFolder;
    default:
        return BaseTexts::WriteError.arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

Result write(const QString& path, const QByteArray& data, mode_t mode)
{
    // A link is followed: the operator's link stays, the file it names is replaced.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return failed(EISDIR);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    const QByteArray name = QFile::encodeName(targetInfo.absoluteFilePath());
    QByteArray temporary = name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(error);
    };
    // mkostemp makes the copy for the owner only; a readable file opens up after.
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    if (!writeAll(fd, data.constData(), data.size()))
        return abandon(errno);
    // The content is on the disk before the name points at it: a power cut
    // after the rename never finds an empty file.
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(error);
    }
    if (::rename(temporary.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(error);
    }
    syncFolder(folder);
    return {true, 0};
}

int removeStaleCopies(const QString& path)
{
    const QFileInfo target(path);
    // The temporary name: the file's name, a dot and six letters or digits.
    static const QRegularExpression pattern(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QFileInfoList candidates = target.dir().entryInfoList(
        {target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& candidate : candidates) {
        if (!pattern.match(candidate.fileName().mid(target.fileName().size())).hasMatch())
            continue;
        // Only our own: another user's files are not ours to judge.
        if (candidate.ownerId() == ::getuid() && QFile::remove(candidate.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace AtomicFile
