#pragma once

#include "riglink/linkevent.h"

#include <QList>
#include <QString>
#include <QStringView>

// A switch of the rig's configuration ("1"/"0" on the wire). "1", "真" and
// "true" (any case, blanks around ignored) are on; anything else, including
// a value never received, is off.
bool switchIsOn(const QString& value);

// The miner settings of one rig, as its configuration record carries them:
// items "%key:value!", each value text as the rig sent it. The registry keeps
// the one a rig last sent in its RigRecord; the settings window edits copies.
struct RigConfig {
    QString miner; // the worker name to set; received records do not carry it
    QString wallet, mpool, mnode, ddig, weight, dcoin, dpool, dwallet;
    QString tspeed, Strength, startup, Autoopen, senior, minspeed;
    QString pool, ddpool; // in use on the rig; rigs send these, the monitor never does

    // The items the monitor sends, in their order: miner ... minspeed.
    QList<RecordItem> items() const;
    // Takes the keys a rig's record fills (every sent key but miner, plus pool
    // and ddpool); other keys are skipped, and a repeated key's last value wins.
    // Returns how many items it took.
    int apply(const QList<RecordItem>& items);
    // Every field that is not empty in other replaces this one's.
    void takeFilled(const RigConfig& other);
    // A received record line, read with the link's item reader.
    static RigConfig read(QStringView record);

    bool operator==(const RigConfig&) const = default;
};
