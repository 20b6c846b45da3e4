#pragma once

#include "riglink/rigrecord.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

class LinkServer;
class RigRegistry;

// What a scrape reports about one rig. The texts and figures are the
// registry's own (implicitly shared), so taking them costs a reference count each.
struct ScrapedRig {
    QString miner;
    QString ip;
    QString pcid;
    QString coin;
    QString speed;
    GpuFigures gpus; // read by the registry: the alarms name the same GPUs
    RigState state = RigState::Online;
    bool online = false;
};

// The farm as one scrape sees it. Taken on the registry's (GUI) thread in one
// quick pass; formatted anywhere, since it shares nothing that changes.
struct FarmSnapshot {
    int online = 0;
    quint64 linesRead = 0;
    quint64 longLineCloses = 0;
    quint64 silenceCloses = 0;
    std::vector<ScrapedRig> rigs; // in the registry's arrival order
};

FarmSnapshot takeSnapshot(const RigRegistry& registry, const LinkServer& link);
ScrapedRig sampleOf(const RigRecord& record);

// The snapshot in the Prometheus text exposition format 0.0.4 (UTF-8).
// Whatever the rigs call themselves, the output stays well formed: see
// docs/metrics.md for the series and how label values are written.
// Returns an empty text, early, once *cancelled is set (from any thread).
QByteArray formatExposition(const FarmSnapshot& snapshot, const std::atomic<bool>* cancelled = nullptr);

// The content type of formatExposition()'s output.
inline constexpr char ExpositionContentType[] = "text/plain; version=0.0.4; charset=utf-8";
