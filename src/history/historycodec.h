#pragma once

#include "history/historytypes.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <vector>

// How rows are packed into the blobs of history.sqlite (docs/history.md,
// "Packing"): one blob holds a rig's samples of one hour, or its hourly
// rollups of one day, or one coin's farm minutes of one hour. Fields are
// stored column by column (each field of every entry, then the next field),
// so that the compression that follows finds the repeats.

namespace HistoryCodec {

// One rig point as stored: figures rounded to what a chart shows.
struct Point {
    qint64 startMs = 0;
    quint32 label = 0; // coin and unit, an id of the labels table
    float hashrate = 0;
    qint32 tempMax = NoTenths; // tenths of a degree
    qint32 tempMean = NoTenths;
    QVarLengthArray<quint8, 12> gpus; // whole degrees, NoGpuTemp where a GPU sent none
    qint64 accepted = 0;
    qint64 rejected = 0;
    qint32 onlineSeconds = 0;
    qint32 latencyMs = NoLatency;

    static constexpr qint32 NoTenths = std::numeric_limits<qint32>::min();
    static constexpr qint32 NoLatency = -1;
    static constexpr quint8 NoGpuTemp = 255;
};
using Points = std::vector<Point>;

Point fromSample(const RigSample& sample, quint32 label);
// coin and unit are the caller's (from the label).
RigPoint toRigPoint(const Point& point);

// Inserts point after every entry at or before its time, so that two
// samples for one interval (the clock set back) both stay, in arrival order.
void insertOrdered(Points& points, const Point& point);

// stepSeconds: the length of one entry (300 or 3600), for the online seconds.
QByteArray encodePoints(const Points& points, int stepSeconds, bool compress);
// False for a blob that is not ours (damaged).
bool decodePoints(const QByteArray& blob, int stepSeconds, Points& points);

// The hourly rollup of one rig from its samples of that hour (not empty):
// mean hashrate of the samples of the latest coin, the hour's maximum
// temperature, means of the rest, sums of shares and online seconds.
Point rollUp(const Point* begin, const Point* end, qint64 hourStartMs);

// One coin's farm minute as stored.
struct Minute {
    qint64 startMs = 0;
    float hashrate = 0;
    qint32 online = 0;
    qint32 alarmed = 0;
};
using Minutes = std::vector<Minute>;
void insertOrdered(Minutes& minutes, const Minute& minute);
QByteArray encodeMinutes(const Minutes& minutes);
bool decodeMinutes(const QByteArray& blob, Minutes& minutes);

} // namespace HistoryCodec
