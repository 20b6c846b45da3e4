/*
 * Checks a chosen file and makes the private copy that rigs are served from. take() repeats
 * precheck(), then reads the source once in blocks, giving each block to SHA-256 and to a nameless
 * copy, and compares size and time before and after to notice a writer. Once all of that has
 * passed, an UpdateFile is made that owns the copy's descriptor, and read() serves from the copy
 * without touching the source. Failures come back as a Taken without a file, which errorText()
 * turns into a message.
 */
#include "update/updatefile.h"

#include "base/cp936.h"
#include "riglink/protocol.h"
#include "update/updatetexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Closes a descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two owners would close the same number twice, the second time perhaps a descriptor opened
    // since by someone else.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Leaves -1 behind, so the destructor closes nothing and the caller owns the descriptor.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

UpdateFile::Taken failed(UpdateFile::Error error, QString detail = {})
{
    return UpdateFile::Taken{nullptr, error, std::move(detail)};
}

// A file without a name in folder: nothing is left behind whatever happens.
int openAnonymous(const QString& folder, int& error)
{
    const QByteArray dir = QFile::encodeName(folder);
    // Opened for both directions, as the copy is written now and read back later through the same
    // descriptor. Mode 0600 keeps it to the owner.
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Some file systems cannot make one; a named file unlinked at once does
    // the same but for the instant between the two calls.
    QByteArray pattern = dir + "/.rigmonitor-update-XXXXXX";
    // Replaces the six X in pattern in place, so the unlink() below gets the real name.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    ::unlink(pattern.constData());
    return fd;
}

// write() may take less than it was given: of 1000 bytes with 600 taken, the next call starts 600
// further on with 400 left. A return of 0 counts as a failure, or the loop might not end.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

QByteArray hex(const unsigned char* digest, unsigned size)
{
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(size)).toHex();
}

} // namespace

// The length limit counts UTF-8 bytes, not characters: 250 and the 5 of ".part" make 255. A name
// of 83 Chinese characters at 3 bytes each (249) fits, one of 84 (252) does not.
bool UpdateFile::isSendableName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        // The head quotes the name; a rig stores it as one plain file name.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\' || c == u'"')
            return false;
    }
    // The rig writes "<name>.part" first, within the usual 255-byte limit.
    if (name.toUtf8().size() > 250)
        return false;
    // The head is CP936 text: a character it lacks would reach the rig as "?".
    return isSendableValue(name) && Cp936::decode(Cp936::encode(name)) == name;
}

UpdateFile::Taken UpdateFile::precheck(const QString& path)
{
    struct stat st {};
    // stat() follows symbolic links, so a link to a regular file passes. A folder, a device or a
    // path that cannot be looked up is reported as missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return failed(Error::Missing);
    if (std::uint64_t(st.st_size) > MaxBytes)
        return failed(Error::TooLarge);
    if (st.st_size == 0)
        return failed(Error::Empty);
    if (!isSendableName(QFileInfo(path).fileName()))
        return failed(Error::BadName);
    // Error None but no file either: it says that no check has failed so far.
    return {};
}

UpdateFile::Taken UpdateFile::take(const QString& path, const QString& copyFolder)
{
    if (Taken checked = precheck(path); checked.error != Error::None)
        return checked;
    // From here on the open descriptor is asked and not the path, so another file moved to the
    // same path cannot get mixed into the copy.
    Fd source(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat before {};
    if (source.get() < 0 || ::fstat(source.get(), &before) != 0)
        return failed(Error::Unreadable, systemReason(errno));
    int copyError = 0;
    Fd copy(openAnonymous(copyFolder, copyError));
    if (copy.get() < 0)
        return failed(Error::NoCopy, systemReason(copyError));

    // The smart pointer frees the hash context on every return below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        return failed(Error::Unreadable, QStringLiteral("SHA-256"));
    std::vector<char> buffer(1024 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(Error::Unreadable, systemReason(errno));
        if (n == 0)
            break;
        // Counted before the block is hashed and written, so the copy cannot grow past MaxBytes.
        total += std::uint64_t(n);
        if (total > MaxBytes)
            return failed(Error::Changed); // it grew while being read
        EVP_DigestUpdate(hash.get(), buffer.data(), std::size_t(n));
        if (!writeAll(copy.get(), buffer.data(), std::size_t(n)))
            return failed(Error::NoCopy, systemReason(errno));
    }
    // A writer still at work shows in the size or the modification time.
    struct stat after {};
    // The bytes read must match the first size as well: a file of 1000 bytes that yields 1200 is
    // refused.
    if (::fstat(source.get(), &after) != 0 || total != std::uint64_t(before.st_size) ||
        after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        return failed(Error::Changed);
    // precheck() looked at the path earlier; the file opened since may be an empty one.
    if (total == 0)
        return failed(Error::Empty);

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestSize = 0;
    EVP_DigestFinal_ex(hash.get(), digest, &digestSize);

    // The constructor is private, which puts it out of reach of std::make_shared.
    std::shared_ptr<UpdateFile> file(new UpdateFile);
    file->m_path = path;
    file->m_name = QFileInfo(path).fileName();
    file->m_size = total;
    file->m_sha256 = hex(digest, digestSize);
    // The copy now belongs to the object; until this line an early return closes it through Fd.
    file->m_fd = copy.release();
    return Taken{std::move(file), Error::None, {}};
}

QString UpdateFile::errorText(const Taken& taken, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Without a detail the message gets no empty brackets.
    const QString reason = taken.detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(taken.detail);
    switch (taken.error) {
    case Error::None:
        return {};
    case Error::TooLarge:
        return UpdateTexts::TooLarge;
    case Error::Missing:
        return UpdateTexts::FileMissing + shown;
    case Error::Empty:
        return UpdateTexts::FileEmpty + shown;
    case Error::BadName:
        return UpdateTexts::FileBadName + shown;
    case Error::Unreadable:
        return UpdateTexts::FileUnreadable + shown + reason;
    case Error::Changed:
        return UpdateTexts::FileChanged + shown;
    case Error::NoCopy:
        return UpdateTexts::FileNoCopy + reason;
    }
    return {};
}

UpdateFile::~UpdateFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// pread() takes its own offset and leaves the descriptor's position alone, so parallel calls do
// not disturb each other. It may return fewer bytes than asked, and 0 at the end of the copy, so
// callers have to loop.
long long UpdateFile::read(std::uint64_t offset, char* data, std::size_t size) const
{
    for (;;) {
        const ssize_t n = ::pread(m_fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}
