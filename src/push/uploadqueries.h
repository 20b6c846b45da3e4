#pragma once

#include "riglink/rigrecord.h"

#include <QString>

class RigRegistry;

// One rig as a round of per-rig uploads sends it, copied from the registry
// when the round starts: rigs that change, leave or are removed meanwhile do
// not change what the round sends. The strings share their data with the
// record, so a copy of ten thousand costs little.
struct RigUpload {
    QString pcid, status, GPU, speed, Shares, Rejected, newtime, delay, coin, version, card, pool, ddpool,
        miner;

    // silent: the registry gave up on the rig for silence and it has not come back since.
    static RigUpload of(const RigRecord& rig, bool silent);
};

// The addresses of the status uploads with their queries (docs/push-service.md):
// keys as the service reads them, values UTF-8 and percent-encoded, so no
// rig name or GPU text can add a key or end the query.
namespace UploadQueries {

// The hourly summary: rigs online and each coin's total as the status bar shows it, without unit.
QString summary(const QString& address, const QString& code, const RigRegistry& registry);
QString rig(const QString& address, const QString& code, const RigUpload& rig);

} // namespace UploadQueries
