#pragma once

#include "riglink/rigrecord.h"

#include <QString>

// Which rig a history row belongs to: what the registry tells a returning rig
// by, so that history survives renames, reconnects and restarts, and two rigs
// that share a name keep apart. The hardware address when rigs are told
// apart by it (增强无盘兼容性), else the rig's pcid; a rig that sent neither is
// known by its address only.
inline QString historyIdentity(const RigRecord& rig, bool hardwareIdentity)
{
    if (hardwareIdentity && !rig.hardwareAddress.isEmpty())
        return QStringLiteral("mac:") + rig.hardwareAddress;
    if (!rig.pcid.isEmpty())
        return QStringLiteral("pcid:") + rig.pcid;
    return QStringLiteral("ip:") + rig.IP;
}
