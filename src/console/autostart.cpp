#include "console/autostart.h"

#include "base/atomicfile.h"
#include "console/consoletexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Characters that make the launcher's parser need quotes around an argument.
bool needsQuotes(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (arg.isEmpty())
        return true;
    for (const QChar c : arg) {
        if (reserved.contains(c) || c == u'\r')
            return true;
    }
    return false;
}

// One argument of Exec: "%" doubled (it starts field codes), and when quoted,
// '"', '`', '$' and '\' escaped with a backslash.
QString quoteArgument(const QString& arg)
{
    QString escaped = arg;
    escaped.replace(u'%', QStringLiteral("%%"));
    if (!needsQuotes(arg))
        return escaped;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : escaped) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// Values of a desktop entry are strings: backslashes and control characters
// are escaped once more, after the quoting above.
QString escapeValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

Autostart::Autostart(QString autostartDir) : m_dir(std::move(autostartDir)) {}

QString Autostart::defaultDirectory()
{
    // The XDG variable counts only when it holds an absolute path.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString Autostart::entryPath() const
{
    return QDir(m_dir).filePath(ConsoleTexts::AutostartName + QStringLiteral(".desktop"));
}

QString Autostart::execLine(const QString& programPath, const QStringList& args)
{
    QStringList parts{quoteArgument(programPath)};
    for (const QString& arg : args)
        parts.append(quoteArgument(arg));
    return escapeValue(parts.join(u' '));
}

bool Autostart::setEnabled(bool on, const QString& programPath, const QStringList& args)
{
    const QString path = entryPath();
    if (!on)
        return !QFileInfo::exists(path) || QFile::remove(path);

    if (programPath.isEmpty() || !QDir().mkpath(m_dir))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Version=1.0\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(escapeValue(ConsoleTexts::AutostartName), execLine(programPath, args));
    // A full disk keeps the old entry whole rather than an empty one that starts nothing.
    return AtomicFile::write(path, entry.toUtf8(), AtomicFile::Readable).ok;
}

bool Autostart::isEnabled() const
{
    return QFileInfo(entryPath()).isFile();
}
