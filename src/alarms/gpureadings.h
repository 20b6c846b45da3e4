#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The per-GPU figures of a rig's GPU text (docs/protocol.md): the k-th match
// of a pattern is GPU k. A match without a number is skipped, its GPU too.
struct GpuReading {
    int gpu = 0;
    QString text; // the number as the rig sent it
    double value = 0;
};

namespace GpuReadings {

// More GPUs than any rig has; a text with more is read up to here.
inline constexpr int MaxGpus = 64;

// "(\d*)℃"
QList<GpuReading> temperatures(QStringView gpuText);
// "：(\d*.\d*|\d*)H/s" for "H/s", ",(\d*.\d*)Mh/s" for "Mh/s"; none for any other unit.
QList<GpuReading> hashrates(QStringView gpuText, QStringView unit);

} // namespace GpuReadings
