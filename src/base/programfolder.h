#pragma once

#include <QString>

// Where the program lies and where it keeps its files. Works before any
// QCoreApplication exists, so --help and argument errors need no display.
namespace ProgramFolder {

// The folder of the running executable.
QString executableFolder();

// The default program folder for config.ini and the log: the executable's
// folder when it can be written (a copy unpacked in the user's home), else the
// user's XDG data folder (an installation under /usr).
QString defaultDataFolder();

} // namespace ProgramFolder
