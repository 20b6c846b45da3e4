#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Writes a whole file so that it is either all old or all new, after a
// crash, a kill or a power cut alike: the content goes to a temporary copy
// beside the file ("config.ini.Ab12Cd"), is flushed to the disk, and only
// then renamed over the file; the folder is flushed after the rename. On any
// failure (a full disk among them) the old file stays as it was, the copy is
// removed, and the caller learns why.
namespace AtomicFile {

struct Result {
    bool ok = false;
    int error = 0; // errno of the step that failed; 0 when ok

    explicit operator bool() const { return ok; }
    // The operator's words for error, in Chinese.
    QString reason() const;
};

// Mode of the file written: owner only for anything private, readable by
// all for files that are not (an autostart entry, the GPU model data).
constexpr mode_t OwnerOnly = 0600;
constexpr mode_t Readable = 0644;

// path may be a symbolic link: the file it points at is replaced.
Result write(const QString& path, const QByteArray& data, mode_t mode);

// The operator's words for an errno value.
QString describe(int error);

// Removes the temporary copies that writes of path left behind when the
// program was killed during one. For the start, while no write of ours runs.
// Only the calling user's copies go. Returns how many were removed.
int removeStaleCopies(const QString& path);

} // namespace AtomicFile
