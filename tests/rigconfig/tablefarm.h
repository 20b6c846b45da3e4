/*
 * Runs a CommandBatch over made-up rigs, with a table lookup and a recording sink in place of live
 * connections. A test adds rigs, runs the batch on the returned keys, then reads the bytes sent,
 * the prompts and the log.
 */
#pragma once

#include "base/runlog.h"
#include "riglink/commandbatch.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Rigs by key in a plain table and a batch over them; the sink records each
// connection's bytes under the rig's miner name.
struct TableFarm {
    ManualClock clock;
    RunLog log{clock};
    RecordingPrompter prompter;
    QHash<RigKey, RigRecord> rigs;
    QList<QPair<QString, QByteArray>> sent; // miner name, bytes
    // The callbacks capture this, so a farm must stay where it was built. The batch is also handed
    // the log and the prompter, so both are declared ahead of it.
    CommandBatch batch{[this](RigKey key) {
                           const auto it = rigs.constFind(key);
                           return it == rigs.cend() ? nullptr : &*it;
                       },
                       [this](ConnectionId c, const QByteArray& bytes) {
                           for (const RigRecord& rig : std::as_const(rigs))
                               if (rig.handle == c)
                                   sent.append({rig.miner, bytes});
                           return true;
                       },
                       log, prompter};

    RigKey add(const QString& miner, const QString& card, bool online)
    {
        RigRecord rig;
        rig.key = RigKey(rigs.size() + 1);
        rig.online = online;
        // Online handles are 100 plus the key, so key 2 gets 102 and one send matches one rig.
        rig.handle = online ? 100 + rig.key : 0;
        rig.state = RigState::Mining;
        rig.miner = miner;
        rig.card = card;
        rigs.insert(rig.key, rig);
        return rig.key;
    }
    QStringList logTexts() const
    {
        QStringList out;
        for (const RunLogEntry& e : log.entries())
            out << e.text;
        return out;
    }
};
