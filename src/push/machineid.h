#pragma once

#include <QString>
#include <QStringList>

// The monitor PC's identifier for the push service ("code"): the system's
// machine id, hashed so that the id itself never leaves the PC. 32 hex digits;
// the same on every start of the same installation of the system.
namespace MachineId {

// The files read, first that holds an id wins.
QStringList defaultSources();
QString of(const QStringList& sources = defaultSources());

} // namespace MachineId
