#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

// One number of a rig's GPU text: its value, and where the rig wrote it, so
// that notices quote it as sent ("30.50", not "30.5") without a copy.
struct GpuNumber {
    double value = 0;
    std::uint32_t at = 0;    // first character in the GPU text
    std::uint8_t length = 0; // 0: the GPU has no such reading
    bool has() const { return length > 0; }
    // The number as written; the text must be the one it was read from.
    QStringView in(const QString& gpuText) const { return QStringView(gpuText).sliced(at, length); }
};

// One GPU's figures. A GPU whose match held no number has that one missing.
struct GpuFigure {
    GpuNumber temperature; // whole °C
    GpuNumber hashrate;    // in the unit of the rig's coin
};

// The figures of a rig's GPUs, GPU k at index k. Implicitly shared: a
// snapshot of the farm takes them for a reference count each.
using GpuFigures = QList<GpuFigure>;

namespace GpuText {

// More GPUs than any rig has; a text with more is read up to here.
inline constexpr int MaxGpus = 64;

// The one reading of a rig's GPU text (docs/protocol.md). The k-th match of
// "(\d*)℃" is the temperature of GPU k; the k-th match of "：(\d*.\d*|\d*)H/s"
// (unit "H/s") or of ",(\d*.\d*)Mh/s" (unit "Mh/s") is its hashrate; no
// hashrate for any other unit. A match without a number leaves its GPU's
// figure missing and still counts. One pass per pattern, whatever a rig sends.
GpuFigures read(QStringView gpuText, QStringView unit);

} // namespace GpuText
