#include "base/programfolder.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace ProgramFolder {

QString executableFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString defaultDataFolder()
{
    const QString folder = executableFolder();
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return folder;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/rigmonitor");
}

} // namespace ProgramFolder
