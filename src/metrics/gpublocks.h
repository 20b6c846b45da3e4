#pragma once

#include <QStringView>
#include <QVarLengthArray>

// One GPU's temperature as its block of the GPU text reads it
// ("GPU3[63℃（62）,30.5Mh/s]" is GPU 3 at 63 °C).
struct GpuBlockReading {
    int gpu = 0;     // the number after "GPU" (one to three digits)
    int celsius = 0; // the one to three digits right before the block's first ℃
};

// Most rigs have up to a dozen GPUs: their readings need no allocation.
using GpuBlockReadings = QVarLengthArray<GpuBlockReading, 16>;

namespace GpuBlocks {

// More GPUs than any rig has; a text with more is read up to here.
inline constexpr int MaxGpus = 64;

// The readings of a rig's GPU text, in the order written. A block runs from
// "GPU<n>[" to its "]", or to the next "GPU" or the end of the text when the
// "]" is missing; a block without a temperature, and a GPU number given
// again, are left out. One pass over the text, whatever a rig sends.
GpuBlockReadings read(QStringView gpuText);

} // namespace GpuBlocks
