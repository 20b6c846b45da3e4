#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// The program chosen for an update, read once: its bytes are copied into a
// private file that has no name (gone with the last holder, even after a
// crash) while they are hashed, so every rig gets exactly the bytes whose
// SHA-256 it is told, whatever happens to the chosen file afterwards.
class UpdateFile {
public:
    // The rig agent's own limit.
    static constexpr std::uint64_t MaxBytes = 256ull * 1024 * 1024;

    enum class Error { None, Missing, TooLarge, Empty, BadName, Unreadable, Changed, NoCopy };
    struct Taken {
        std::shared_ptr<const UpdateFile> file; // set when error is None
        Error error = Error::None;
        QString detail; // the system's reason, when there is one
    };

    // Checks what can be checked without reading (the size, the name): for
    // the message at once, before the copy starts.
    static Taken precheck(const QString& path);
    // Reads, hashes and copies the file into copyFolder. Blocks for as long as
    // reading takes (a second or so at the limit): call it off the GUI thread.
    static Taken take(const QString& path, const QString& copyFolder);
    // The message for a failure, with the file's path in it.
    static QString errorText(const Taken& taken, const QString& path);
    // Whether a rig can be told this name and store a file under it.
    static bool isSendableName(const QString& name);

    ~UpdateFile();
    UpdateFile(const UpdateFile&) = delete;
    UpdateFile& operator=(const UpdateFile&) = delete;

    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }
    std::uint64_t size() const { return m_size; }
    // 64 lowercase hex digits.
    const QByteArray& sha256() const { return m_sha256; }
    // Reads up to `size` bytes at `offset` of the copy; any thread. Returns the
    // bytes read, or -1 (errno set).
    long long read(std::uint64_t offset, char* data, std::size_t size) const;

private:
    UpdateFile() = default;

    QString m_path, m_name;
    std::uint64_t m_size = 0;
    QByteArray m_sha256;
    int m_fd = -1;
};
