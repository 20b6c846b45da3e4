#pragma once

#include <QList>
#include <QSet>
#include <QString>

// What a process holds open, read from /proc: for checks that a program the
// monitor starts inherits none of the monitor's sockets and files.
namespace OpenFiles {

// The targets of a process's descriptors from 3 on ("socket:[123]",
// "/tmp/x/LanmaiMonitor.log", ...); 0 to 2 are the standard streams it is
// meant to share. Empty when the process is gone.
QSet<QString> targets(qint64 pid);

// This process's descriptors from 3 on that a started program would
// inherit (no close-on-exec), as "fd 7 → socket:[123]".
QSet<QString> inheritable();

// The children of a process whose program is `name`.
QList<qint64> children(qint64 pid, const QString& name);

} // namespace OpenFiles
