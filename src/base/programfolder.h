#pragma once

#include <QString>

// Where the program lies and where it keeps its files. Works before any
// QCoreApplication exists, so --help and argument errors need no display.
//
// Two layouts are served alike: a build tree or an unpacked copy, which keeps
// everything beside the executable, and an installation under a prefix
// (/usr), whose settings lie in sysconfdir and whose data lies with the user.
namespace ProgramFolder {

// The folder of the running executable.
QString executableFolder();

// True when the folder is the bindir the program was built to be installed
// in: root may write /usr/bin, but that does not make it a data folder.
bool isInstalledBinFolder(const QString& folder);

// The default program folder for config.ini and the log: the executable's
// folder when it can be written and is not the installation's bindir (a copy
// unpacked in the user's home, a build tree), else the user's XDG data folder
// ($XDG_DATA_HOME/rigmonitor, by default ~/.local/share/rigmonitor).
QString defaultDataFolder();

// install.ini, the installation's settings: beside the executable in `folder`
// when there is one there, else in the compiled-in sysconfdir
// (/etc/rigmonitor/install.ini for an installation under /usr).
QString installSettingsPath(const QString& folder = executableFolder());

} // namespace ProgramFolder
