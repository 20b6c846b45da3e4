#pragma once

#include <QStringView>
#include <QVarLengthArray>

// The per-GPU figures of a rig's GPU text (docs/protocol.md): the k-th match
// of a pattern is GPU k. A match without a number is skipped, its GPU too.
struct GpuReading {
    int gpu = 0;
    QStringView text; // the number as the rig sent it, inside the GPU text read
    double value = 0;
};

// Most rigs have up to a dozen GPUs: their readings need no allocation.
using GpuReadingList = QVarLengthArray<GpuReading, 16>;

namespace GpuReadings {

// More GPUs than any rig has; a text with more is read up to here.
inline constexpr int MaxGpus = 64;

// "(\d*)℃"
GpuReadingList temperatures(QStringView gpuText);
// "：(\d*.\d*|\d*)H/s" for "H/s", ",(\d*.\d*)Mh/s" for "Mh/s"; none for any other unit.
GpuReadingList hashrates(QStringView gpuText, QStringView unit);

} // namespace GpuReadings
