#include "base/logfile.h"

#include "base/cp936.h"
#include "base/printabletext.h"
#include "base/settings.h"

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

LogFile::LogFile(QString path, qint64 maxBytes, int keep)
    : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path)), m_maxBytes(maxBytes),
      m_keep(std::max(1, keep)), m_file(m_path)
{}

LogFile::Limits LogFile::limits(const Settings& settings)
{
    Limits limits;
    limits.maxBytes = qint64(settings.number(SettingKeys::LogFileMiB)) << 20;
    limits.keep = settings.number(SettingKeys::LogFileKeep);
    return limits;
}

QByteArray LogFile::formatLine(const QDateTime& time, const QString& text)
{
    return Cp936::encode(time.toString(u"yyyy-MM-dd hh:mm:ss") + u'\t' + printableLine(text) +
                         QLatin1String("\r\n"));
}

bool LogFile::append(const QDateTime& time, const QString& text)
{
    const QByteArray line = formatLine(time, text);
    if (m_file.isOpen() && !isStillInPlace())
        m_file.close();
    if (!m_file.isOpen() && !open()) {
        m_failed = true;
        return false;
    }
    if (m_size > 0 && m_size + line.size() > m_maxBytes) {
        rotate();
        if (!m_file.isOpen() && !open()) {
            m_failed = true;
            return false;
        }
    }
    const qint64 written = m_file.write(line);
    if (written != line.size()) {
        // Keep the size honest for rotation, and start afresh on the next
        // entry: the disk may have room again, or the file may be back.
        m_file.close();
        m_failed = true;
        return false;
    }
    m_size += written;
    m_failed = false;
    return true;
}

bool LogFile::open()
{
    // Unbuffered: each entry reaches the file at once, so a crash loses none.
    // Made for the owner alone: the log names rigs, addresses and what the operator did.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    m_size = m_file.size();
    return true;
}

// The operator may delete or move the file while the monitor runs (to clear
// the log, say). Entries must then go to a new file at the path, not to the
// open one that nobody sees any more. Also picks up a size changed outside.
bool LogFile::isStillInPlace()
{
#ifdef Q_OS_UNIX
    struct stat opened;
    struct stat atPath;
    if (::fstat(m_file.handle(), &opened) != 0 || ::stat(m_nativePath.constData(), &atPath) != 0)
        return false;
    m_size = opened.st_size;
    return opened.st_dev == atPath.st_dev && opened.st_ino == atPath.st_ino;
#else
    // Windows does not let an open file be deleted.
    return QFileInfo::exists(m_path);
#endif
}

void LogFile::rotate()
{
    m_file.close();
    const auto old = [this](int n) {
        return m_path + u'.' + QString::number(n);
    };
    // Each old file moves one place up; the oldest makes room.
    QFile::remove(old(m_keep));
    for (int n = m_keep - 1; n >= 1; --n) {
        if (QFile::exists(old(n)))
            QFile::rename(old(n), old(n + 1));
    }
    // When the file cannot be moved aside, keep writing to it rather than
    // lose entries; the next entry tries again.
    QFile::rename(m_path, old(1));
}
