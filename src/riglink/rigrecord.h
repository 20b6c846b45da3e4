#pragma once

#include "riglink/gpufigures.h"
#include "riglink/linkevent.h"
#include "riglink/rigconfig.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QString>

#include <cstdint>

// Stable key of one rig in the registry (a row of the table); never reused.
using RigKey = std::uint64_t;

enum class RigState {
    Online,       // "上线": connected, nothing reported yet
    WaitingData,  // "等待数据": identity known, waiting for figures
    Mining,       // the miner runs (empty state code)
    Starting,     // "正在启动" (zzqd)
    WaitingStart, // "等待启动" (ddqd)
    Stopped,      // "已经停止挖矿" (yjtzwk)
    Disconnected, // "断开连接" (dklj)
};

// Display text of a state; empty for Mining (the row shows figures then).
QString rigStateText(RigState state);
// State from the status code word of a report ("", zzqd, ddqd, yjtzwk, ddsj, dklj).
// An unknown word reads as WaitingData.
RigState rigStateFromCode(QAnyStringView code);
// True for the words above.
bool isRigStateCode(QAnyStringView code);

// One rig as the registry knows it. Values are text as the rig sent them.
struct RigRecord {
    RigKey key = 0;
    RigState state = RigState::Online;
    bool online = false;
    // Offline because its connection fell silent (no data for
    // RigRegistry::SilenceSeconds); false again once it connects.
    bool silent = false;

    int ID = 0;              // connection number shown in the link's notes
    ConnectionId handle = 0; // current connection; 0 while offline
    QDateTime outtime;       // when the rig went offline
    QDateTime time;          // last data
    QDateTime onlineSince;   // when the current (or last) connection came up
    QString GPU;             // shown as sent; read once into gpus
    QString miner;
    QString speed;
    QString Shares;
    QString Rejected;
    QString newtime;
    QString delay;
    QString coin;
    QString version;
    QString card; // "A" or "N"
    QString pcid;
    RigConfig config; // as the rig last sent it (config.miner unused: see miner)
    QString IP;
    QString hardwareAddress; // from the ARP table, with 增强无盘兼容性 on

    // GPU's figures, read by the registry whenever GPU or coin changes
    // (hashrates in the unit of coin); what the alarms and the metrics use.
    GpuFigures gpus;
    // Counts those readings, so that a reader can tell new figures from
    // ones it has seen without keeping a copy of the text.
    std::uint32_t gpusRead = 0;

    // How the per-rig texts and notices name a rig: its miner name, or its
    // IP while it has none.
    const QString& displayName() const { return miner.isEmpty() ? IP : miner; }
    // True once the rig has sent figures (speed, shares, ...).
    bool hasFigures() const { return !speed.isEmpty() || !GPU.isEmpty() || !Shares.isEmpty(); }
    // The configuration to send back as it stands: the rig's settings under
    // the name it reports.
    RigConfig currentConfig() const
    {
        RigConfig c = config;
        c.miner = miner;
        return c;
    }
};
