/*
 * Packs lists of points and of minutes into byte blobs and reads them back. Encoding writes one
 * column after another, so that like values lie together, and finish() adds the format byte and
 * may compress. Decoding goes through unpack() and a Reader and must take the columns in the same
 * order, because nothing in the bytes names them. fromSample() and toRigPoint() convert between
 * measured and compact values, with marks for missing readings, and rollUp() merges a run of
 * points into one.
 */
#include "history/historycodec.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace HistoryCodec {

namespace {

constexpr char RawFormat = 'R';
constexpr char CompressedFormat = 'D'; // raw deflate after the unpacked size
// The blob's first byte says which; a blob is never larger than this once
// unpacked (a day of hourly rollups with dozens of GPUs is a few KiB).
constexpr qsizetype MaxUnpacked = 16 * 1024 * 1024;

enum Flag : quint8 { HasTempMax = 1, HasTempMean = 2, HasLatency = 4 };

// Seven bits a byte, lowest group first, the top bit set while more follow: 300 becomes 0xAC 0x02.
// Values below 128 take one byte, the largest 64-bit ones ten.
void putVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(quint8(value) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}
// Moves the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Cast directly, -1 would take ten bytes as a varint.
quint64 zigzag(qint64 value)
{
    return (quint64(value) << 1) ^ quint64(value >> 63);
}
qint64 unzigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

// Reads what putVarint wrote; any overrun marks the reader failed.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_p(bytes.constData()), m_end(m_p + bytes.size()) {}
    // The shift runs 0, 7, ... 63, so a tenth byte that still asks for more fails. The failed mark
    // is never cleared, which lets callers read whole columns and test it once afterwards.
    quint64 varint()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end) {
                m_failed = true;
                return 0;
            }
            const quint8 byte = quint8(*m_p++);
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
        m_failed = true;
        return 0;
    }
    qint64 signedVarint() { return unzigzag(varint()); }
    quint8 byte()
    {
        if (m_p == m_end) {
            m_failed = true;
            return 0;
        }
        return quint8(*m_p++);
    }
    const char* take(qsizetype n)
    {
        // Compares lengths before moving the pointer, so m_p never passes m_end. n must not be
        // negative, or the test would let it through.
        if (m_end - m_p < n) {
            m_failed = true;
            return nullptr;
        }
        const char* at = m_p;
        m_p += n;
        return at;
    }
    bool failed() const { return m_failed; }
    qsizetype remaining() const { return m_end - m_p; }
    bool atEnd() const { return m_p == m_end; }

private:
    const char* m_p;
    const char* m_end;
    bool m_failed = false;
};

// A float column as four byte planes, the sign and exponent bytes first: the
// compression then meets long runs of equal bytes.
void putFloats(QByteArray& out, const std::vector<float>& values)
{
    // 1.0f is 0x3F800000: its 0x3F goes into the first plane, 0x80 into the second, zeros into the
    // other two. Shifting the value, not copying its bytes, makes the layout independent of the
    // machine's byte order.
    for (int plane = 3; plane >= 0; --plane) {
        for (float value : values) {
            quint32 bits;
            std::memcpy(&bits, &value, 4);
            out.append(char(bits >> (plane * 8)));
        }
    }
}
bool takeFloats(Reader& in, qsizetype n, std::vector<float>& values)
{
    // readStarts() has already bounded n by the raw size, so a damaged count can't make this
    // allocation run away.
    std::vector<quint32> bits(size_t(n), 0);
    for (int plane = 3; plane >= 0; --plane) {
        const char* bytes = in.take(n);
        if (!bytes)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            bits[size_t(i)] |= quint32(quint8(bytes[i])) << (plane * 8);
    }
    values.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        std::memcpy(&values[size_t(i)], &bits[size_t(i)], 4);
    return true;
}

// One deflate and one inflate state per thread, reset for each blob: a
// fresh state per blob allocates and clears a quarter MiB each time, which
// cost more than the compressing. A 4 KiB window covers any blob of ours.
struct Deflater {
    // The minus sign selects raw deflate, without zlib's header and checksum. Inflater's window
    // must not be smaller than this one, or it could refuse the stream.
    z_stream stream{};
    bool ok = deflateInit2(&stream, 6, Z_DEFLATED, -12, 6, Z_DEFAULT_STRATEGY) == Z_OK;
    ~Deflater() { deflateEnd(&stream); }
};
struct Inflater {
    z_stream stream{};
    bool ok = inflateInit2(&stream, -12) == Z_OK;
    ~Inflater() { inflateEnd(&stream); }
};

QByteArray finish(const QByteArray& raw, bool compress)
{
    thread_local Deflater deflater;
    // Compression is best effort: without a usable state, or if deflate() doesn't reach the end,
    // the raw form goes out, and unpack() reads either.
    if (compress && deflater.ok) {
        QByteArray out(1, CompressedFormat);
        putVarint(out, quint64(raw.size()));
        const qsizetype head = out.size();
        // deflateBound() gives room for the worst case, so that a single Z_FINISH call can
        // complete; the buffer is cut to the real length afterwards.
        out.resize(head + qsizetype(deflateBound(&deflater.stream, uLong(raw.size()))));
        deflateReset(&deflater.stream);
        deflater.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
        deflater.stream.avail_in = uInt(raw.size());
        deflater.stream.next_out = reinterpret_cast<Bytef*>(out.data() + head);
        deflater.stream.avail_out = uInt(out.size() - head);
        if (deflate(&deflater.stream, Z_FINISH) == Z_STREAM_END) {
            out.resize(head + qsizetype(deflater.stream.total_out));
            return out;
        }
    }
    return RawFormat + raw;
}

bool unpack(const QByteArray& blob, QByteArray& raw)
{
    if (blob.isEmpty())
        return false;
    if (blob.at(0) == RawFormat) {
        raw = blob.mid(1);
        return true;
    }
    if (blob.at(0) != CompressedFormat)
        return false;
    Reader in(blob);
    in.byte();
    const quint64 size = in.varint();
    // A damaged size is refused before anything is allocated for it.
    if (in.failed() || size > quint64(MaxUnpacked))
        return false;
    // Where the deflate stream starts: the format byte plus the size's own bytes, so 3 for a size
    // of 300.
    const qsizetype head = blob.size() - in.remaining();
    thread_local Inflater inflater;
    if (!inflater.ok)
        return false;
    raw.resize(qsizetype(size));
    inflateReset(&inflater.stream);
    inflater.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blob.constData() + head));
    inflater.stream.avail_in = uInt(blob.size() - head);
    inflater.stream.next_out = reinterpret_cast<Bytef*>(raw.data());
    inflater.stream.avail_out = uInt(raw.size());
    const int result = inflate(&inflater.stream, Z_FINISH);
    // The stream must have ended and given exactly the announced size; a shorter result would
    // leave the tail of raw unwritten. total_out counts this blob alone because of the reset
    // above.
    return result == Z_STREAM_END && inflater.stream.total_out == size;
}

qint32 tenths(double value)
{
    // NaN is caught first because clamp would pass it on and lround has no defined result for it.
    // Otherwise 61.25 gives 613, halves going away from zero, and infinities end at plus or minus
    // 10000.
    if (std::isnan(value))
        return Point::NoTenths;
    return qint32(std::lround(std::clamp(value, -1000.0, 1000.0) * 10));
}

quint8 wholeDegrees(float value)
{
    if (std::isnan(value))
        return Point::NoGpuTemp;
    // The clamp keeps the result within a quint8: 61.5 gives 62, -3 gives 0 and 300 gives 254.
    return quint8(std::lround(std::clamp(double(value), 0.0, 254.0)));
}

} // namespace

Point fromSample(const RigSample& sample, quint32 label)
{
    Point point;
    point.startMs = sample.startMs;
    point.label = label;
    // Unlike temperature and latency, a hashrate gets no mark for a missing value: NaN and
    // infinity are stored as 0.
    point.hashrate = std::isfinite(sample.hashrate) ? float(sample.hashrate) : 0.0f;
    point.tempMax = tenths(sample.tempMax);
    point.tempMean = tenths(sample.tempMean);
    for (float temp : sample.gpuTemps)
        point.gpus.append(wholeDegrees(temp));
    point.accepted = sample.accepted;
    point.rejected = sample.rejected;
    point.onlineSeconds = sample.onlineSeconds;
    point.latencyMs = std::isnan(sample.latencyMs)
                          ? Point::NoLatency
                          : qint32(std::lround(std::clamp(sample.latencyMs, 0.0, 1e9)));
    return point;
}

RigPoint toRigPoint(const Point& point)
{
    RigPoint out;
    out.startMs = point.startMs;
    out.hashrate = point.hashrate;
    // Compact values are rounded, so a sample's 61.25 degrees comes back as 61.3.
    out.tempMax = point.tempMax == Point::NoTenths ? HistoryNoValue : point.tempMax / 10.0;
    out.tempMean = point.tempMean == Point::NoTenths ? HistoryNoValue : point.tempMean / 10.0;
    out.gpuTemps.reserve(point.gpus.size());
    for (quint8 temp : point.gpus)
        out.gpuTemps.append(temp == Point::NoGpuTemp ? std::numeric_limits<float>::quiet_NaN() : float(temp));
    out.accepted = point.accepted;
    out.rejected = point.rejected;
    out.onlineSeconds = point.onlineSeconds;
    out.latencyMs = point.latencyMs == Point::NoLatency ? HistoryNoValue : double(point.latencyMs);
    return out;
}

void insertOrdered(Points& points, const Point& point)
{
    // Needs a list already sorted by start. upper_bound finds the first later start, so a point
    // with an equal start goes behind those already there, and one that is newest goes at the end.
    auto at = std::upper_bound(points.begin(), points.end(), point.startMs,
                               [](qint64 ms, const Point& p) { return ms < p.startMs; });
    points.insert(at, point);
}

QByteArray encodePoints(const Points& points, int stepSeconds, bool compress)
{
    QByteArray out;
    out.reserve(qsizetype(points.size()) * 32 + 8);
    putVarint(out, points.size());
    qint64 previous = 0;
    for (const Point& p : points) {
        // Starts a minute apart differ by 60000, which takes three bytes, where a present-day time
        // in milliseconds takes six. Zigzag also allows a step backwards.
        putVarint(out, zigzag(p.startMs - previous)); // the first against 0
        previous = p.startMs;
    }
    for (const Point& p : points)
        putVarint(out, p.label);
    // The flags come ahead of the optional columns, which hold values only for the points that
    // have one; without them the reader couldn't tell whose value comes next.
    for (const Point& p : points)
        out.append(char((p.tempMax != Point::NoTenths ? HasTempMax : 0) |
                        (p.tempMean != Point::NoTenths ? HasTempMean : 0) |
                        (p.latencyMs != Point::NoLatency ? HasLatency : 0)));
    std::vector<float> hashrates;
    hashrates.reserve(points.size());
    for (const Point& p : points)
        hashrates.push_back(p.hashrate);
    putFloats(out, hashrates);
    for (const Point& p : points)
        if (p.tempMax != Point::NoTenths)
            putVarint(out, zigzag(p.tempMax));
    for (const Point& p : points)
        if (p.tempMean != Point::NoTenths)
            putVarint(out, zigzag(p.tempMean));
    // The counts form a column of their own, since the temperatures after them run on without any
    // separator.
    for (const Point& p : points)
        putVarint(out, quint64(p.gpus.size()));
    for (const Point& p : points)
        out.append(reinterpret_cast<const char*>(p.gpus.constData()), p.gpus.size());
    for (const Point& p : points)
        putVarint(out, zigzag(p.accepted));
    for (const Point& p : points)
        putVarint(out, zigzag(p.rejected));
    // Mostly the whole step: stored as what is missing from it, one byte.
    for (const Point& p : points)
        putVarint(out, zigzag(qint64(stepSeconds) - p.onlineSeconds));
    for (const Point& p : points)
        if (p.latencyMs != Point::NoLatency)
            putVarint(out, quint64(p.latencyMs));
    return finish(out, compress);
}

// Every packed list starts with its length and its start times, each the
// difference to the one before. Fills items with that many, times set.
template <typename Item> bool readStarts(Reader& in, qsizetype rawSize, std::vector<Item>& items)
{
    const quint64 n = in.varint();
    // Each item takes at least one byte for its start, so a count above the raw size can only be
    // damage. It is refused before the list is allocated.
    if (in.failed() || n > quint64(rawSize))
        return false;
    items.assign(size_t(n), Item());
    qint64 time = 0;
    // If the bytes run out here, the remaining differences read as 0 and the function still
    // returns true; the callers find the failure in the reader.
    for (Item& item : items) {
        time += in.signedVarint();
        item.startMs = time;
    }
    return true;
}

bool decodePoints(const QByteArray& blob, int stepSeconds, Points& points)
{
    QByteArray raw;
    if (!unpack(blob, raw))
        return false;
    Reader in(raw);
    if (!readStarts(in, raw.size(), points))
        return false;
    const size_t n = points.size();
    for (Point& p : points)
        p.label = quint32(in.varint());
    std::vector<quint8> flags(static_cast<size_t>(n));
    for (quint8& f : flags)
        f = in.byte();
    std::vector<float> hashrates;
    if (in.failed() || !takeFloats(in, qsizetype(n), hashrates))
        return false;
    for (size_t i = 0; i < n; ++i)
        points[i].hashrate = hashrates[i];
    // A point without the flag keeps what a fresh Point() holds. The test must mirror the
    // encoder's, or all later values would shift.
    for (size_t i = 0; i < n; ++i)
        if (flags[i] & HasTempMax)
            points[i].tempMax = qint32(in.signedVarint());
    for (size_t i = 0; i < n; ++i)
        if (flags[i] & HasTempMean)
            points[i].tempMean = qint32(in.signedVarint());
    std::vector<quint64> gpuCounts(static_cast<size_t>(n));
    for (quint64& count : gpuCounts)
        count = in.varint();
    for (size_t i = 0; i < n && !in.failed(); ++i) {
        // Bounded before the cast: a huge count would turn negative as a qsizetype and slip past
        // the length test in take().
        if (gpuCounts[i] > quint64(raw.size()))
            return false;
        const char* temps = in.take(qsizetype(gpuCounts[i]));
        if (temps)
            points[i].gpus.append(reinterpret_cast<const quint8*>(temps), qsizetype(gpuCounts[i]));
    }
    for (Point& p : points)
        p.accepted = in.signedVarint();
    for (Point& p : points)
        p.rejected = in.signedVarint();
    // stepSeconds must be the value used for encoding: with 300, a stored 10 gives 290 seconds
    // online.
    for (Point& p : points)
        p.onlineSeconds = qint32(stepSeconds - in.signedVarint());
    for (size_t i = 0; i < n; ++i)
        if (flags[i] & HasLatency)
            points[i].latencyMs = qint32(in.varint());
    // Bytes left over count as damage too. On false the list may already be partly filled, so it
    // is of use only on true.
    return !in.failed() && in.atEnd();
}

Point rollUp(const Point* begin, const Point* end, qint64 hourStartMs)
{
    Point out;
    out.startMs = hourStartMs;
    // The range must hold at least one point. The last one sets the label, and as it matches
    // itself, hashrateCount is at least 1 at the division below.
    out.label = (end - 1)->label;
    double hashrate = 0;
    int hashrateCount = 0;
    qint64 tempMeanSum = 0;
    int tempMeanCount = 0;
    qint64 latencySum = 0;
    int latencyCount = 0;
    QVarLengthArray<int, 12> gpuSums;
    QVarLengthArray<int, 12> gpuCounts;
    for (const Point* p = begin; p != end; ++p) {
        // Only hashrates under the last label are averaged: 100 and 200 under one label, then 50
        // under another, give 50. The other figures take in every point.
        if (p->label == out.label) {
            hashrate += p->hashrate;
            ++hashrateCount;
        }
        if (p->tempMax != Point::NoTenths && (out.tempMax == Point::NoTenths || p->tempMax > out.tempMax))
            out.tempMax = p->tempMax;
        if (p->tempMean != Point::NoTenths) {
            tempMeanSum += p->tempMean;
            ++tempMeanCount;
        }
        if (p->latencyMs != Point::NoLatency) {
            latencySum += p->latencyMs;
            ++latencyCount;
        }
        // Points may list different numbers of GPUs, so the sums grow to the longest list. Each
        // GPU is averaged over its own readings: 60, none and 63 give 61.5, stored as 62.
        if (p->gpus.size() > gpuSums.size()) {
            gpuSums.resize(p->gpus.size(), 0);
            gpuCounts.resize(p->gpus.size(), 0);
        }
        for (qsizetype g = 0; g < p->gpus.size(); ++g) {
            if (p->gpus[g] != Point::NoGpuTemp) {
                gpuSums[g] += p->gpus[g];
                ++gpuCounts[g];
            }
        }
        // Added up, not averaged: twelve points of 300 seconds online make 3600.
        out.accepted += p->accepted;
        out.rejected += p->rejected;
        out.onlineSeconds += p->onlineSeconds;
    }
    out.hashrate = float(hashrate / hashrateCount);
    // Without a single reading the mean keeps its initial value, and the division by zero is
    // avoided.
    if (tempMeanCount)
        out.tempMean = qint32(std::lround(double(tempMeanSum) / tempMeanCount));
    if (latencyCount)
        out.latencyMs = qint32(std::lround(double(latencySum) / latencyCount));
    for (qsizetype g = 0; g < gpuSums.size(); ++g)
        out.gpus.append(gpuCounts[g] ? quint8(std::lround(double(gpuSums[g]) / gpuCounts[g]))
                                     : Point::NoGpuTemp);
    return out;
}

void insertOrdered(Minutes& minutes, const Minute& minute)
{
    // As with points, equal starts keep the order in which they came.
    auto at = std::upper_bound(minutes.begin(), minutes.end(), minute.startMs,
                               [](qint64 ms, const Minute& m) { return ms < m.startMs; });
    minutes.insert(at, minute);
}

QByteArray encodeMinutes(const Minutes& minutes)
{
    QByteArray out;
    out.reserve(qsizetype(minutes.size()) * 10 + 4);
    putVarint(out, minutes.size());
    qint64 previous = 0;
    for (const Minute& m : minutes) {
        putVarint(out, zigzag(m.startMs - previous));
        previous = m.startMs;
    }
    std::vector<float> hashrates;
    hashrates.reserve(minutes.size());
    for (const Minute& m : minutes)
        hashrates.push_back(m.hashrate);
    putFloats(out, hashrates);
    for (const Minute& m : minutes)
        putVarint(out, zigzag(m.online));
    for (const Minute& m : minutes)
        putVarint(out, zigzag(m.alarmed));
    // Never compressed, yet the format byte is still written, so decodeMinutes() can share
    // unpack() with the points.
    return finish(out, false);
}

bool decodeMinutes(const QByteArray& blob, Minutes& minutes)
{
    QByteArray raw;
    if (!unpack(blob, raw))
        return false;
    Reader in(raw);
    if (!readStarts(in, raw.size(), minutes))
        return false;
    const size_t n = minutes.size();
    std::vector<float> hashrates;
    // Start times that ran out show only in the reader's state, so it is tested before the
    // hashrates are taken.
    if (in.failed() || !takeFloats(in, qsizetype(n), hashrates))
        return false;
    for (size_t i = 0; i < n; ++i)
        minutes[i].hashrate = hashrates[i];
    for (Minute& m : minutes)
        m.online = qint32(in.signedVarint());
    for (Minute& m : minutes)
        m.alarmed = qint32(in.signedVarint());
    // Missing counts read as 0 above; this test is what turns such a list into a failure.
    return !in.failed() && in.atEnd();
}

} // namespace HistoryCodec
