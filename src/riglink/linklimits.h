#pragma once

#include "base/settingkeys.h"

#include <cstddef>

// What the link keeps for its peers, so that no peer on the LAN, however many
// connections it opens or whatever it sends, makes the monitor grow without
// bound. docs/protocol.md states the same figures for the agent's side.
namespace LinkLimits {

// Bytes the link holds for all connections together: unfinished lines and
// the status and record each connection has for the next batch.
inline constexpr std::size_t MaxHeldBytes = 16 * 1024 * 1024;
// While the total is over MaxHeldBytes, a connection holding more than this
// is closed. A real rig's line is a few hundred bytes, so rigs stay.
inline constexpr std::size_t FairShareBytes = 4 * 1024;

// Connections at most, however high the open-file limit is: five times the
// largest farm the monitor is built for.
inline constexpr long MaxConnections = 50000;
// Open files kept for the program's own use beyond the rig connections (its
// files, the update server's transfers, the metrics endpoint, the toolkit's).
inline constexpr long ReservedFiles = 512;

// Connections for an open-file limit (-1: none).
constexpr long connectionCap(long fileLimit)
{
    if (fileLimit < 0)
        return MaxConnections;
    const long room = fileLimit - ReservedFiles;
    const long atLeast = fileLimit / 2; // a low limit still takes rigs
    const long cap = room > atLeast ? room : atLeast;
    return cap < MaxConnections ? cap : MaxConnections;
}

// Connections that have not sent a status line yet cost a file each and say
// nothing about a rig: a peer could hold thousands of them and keep new rigs
// out. Beyond these budgets the oldest of them are closed, so that a rig that
// connects always gets in; a real rig sends its first status line at once.
// Farms may set other values (config.ini, docs/protocol.md); the defaults and
// ranges are those of their keys in base/settingkeys.h.

// Open files from which the oldest unidentified connection is closed for each
// new one: within a tenth of the limit, so that an accept never fails for
// want of a file.
constexpr long shedFilesAt(long fileLimit)
{
    return fileLimit < 0 ? MaxConnections : fileLimit - fileLimit / 10;
}

struct PeerBudgets {
    int unidentified = SettingKeys::UnidentifiedConnections.defaultNumber();
    int unidentifiedPerAddress = SettingKeys::UnidentifiedPerAddress.defaultNumber();
};

} // namespace LinkLimits
