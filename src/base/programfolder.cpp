/*
 * Works out folders from the running executable's real path and two compiled-in paths, either of
 * which may be empty. defaultDataFolder asks isInstalledBinFolder before it tests write access, so
 * root is sent to the data folder too.
 */
#include "base/programfolder.h"

#include "base/programfiles.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

// CMake passes the installation's folders; a build without them (another
// build system) keeps to the executable's folder.
#ifndef RIGMON_INSTALL_BINDIR
#define RIGMON_INSTALL_BINDIR ""
#endif
#ifndef RIGMON_INSTALL_SETTINGSDIR
#define RIGMON_INSTALL_SETTINGSDIR ""
#endif

namespace ProgramFolder {

QString executableFolder()
{
    // Resolves links, so a start through a symlink still gives the real file's folder; section
    // cuts the last part: /opt/rig/monitor gives /opt/rig.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

bool isInstalledBinFolder(const QString& folder)
{
    const QString bindir = QStringLiteral(RIGMON_INSTALL_BINDIR);
    if (bindir.isEmpty() || folder.isEmpty())
        return false;
    // /bin may be a link to /usr/bin (merged /usr): compare where both lead.
    const QString installed = QFileInfo(bindir).canonicalFilePath();
    const QString given = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a missing path; without the first test two missing folders
    // would compare equal.
    return !installed.isEmpty() && installed == given;
}

QString defaultDataFolder()
{
    const QString folder = executableFolder();
    if (!isInstalledBinFolder(folder) && ::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return folder;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // Unset counts as not absolute, so it takes the default as well.
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/rigmonitor");
}

QString installSettingsPath(const QString& folder)
{
    const QString beside = QDir(folder).filePath(ProgramFiles::Install);
    const QString settingsDir = QStringLiteral(RIGMON_INSTALL_SETTINGSDIR);
    if (QFileInfo::exists(beside) || settingsDir.isEmpty())
        return beside;
    return QDir(settingsDir).filePath(ProgramFiles::Install);
}

} // namespace ProgramFolder
