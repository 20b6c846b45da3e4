/*
 * Keeps small hashrate pictures in a cache and fills it by asynchronous reads of the store. A
 * lookup returns what the cache holds at once and, if that is missing or too old, starts a read.
 * The read's finished handler picks out the hashrate lines, draws them, stores the image and emits
 * ready(), after which a new lookup finds it. Lookups and the handler share m_cache, where an
 * entry's asking flag keeps a rig to one read at a time.
 */
#include "history/sparklines.h"

#include "base/clock.h"
#include "history/historystore.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

HistorySparklines::HistorySparklines(HistoryStore& store, const Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock)
{}

QImage HistorySparklines::picture(const QString& identity)
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    auto found = m_cache.find(identity);
    if (found == m_cache.end()) {
        // When every entry is waiting for its answer nothing can be dropped and the cache grows
        // past CacheSize; the finished handler trims it later.
        if (m_cache.size() >= CacheSize)
            dropLeastUsed();
        found = m_cache.insert(identity, Entry());
    }
    found->used = ++m_uses;
    // readMs 0 means never answered. An answer aged 299999 ms is still fresh, one aged 300000 ms
    // is not. A clock set back makes now smaller than readMs, which counts as stale.
    const bool fresh = found->readMs > 0 && now - found->readMs < FreshMs && now >= found->readMs;
    if (!fresh && !found->asking)
        ask(identity, now);
    return found->picture;
}

void HistorySparklines::ask(const QString& identity, qint64 nowMs)
{
    m_cache[identity].asking = true;
    const HistorySpan span = historySpan(HistoryRange::Hours24, nowMs);
    auto* watcher = new QFutureWatcher<RigSeries>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, identity, span] {
        watcher->deleteLater();
        QImage picture;
        // A cancelled, empty or failed read leaves the picture null, yet readMs is set below, so
        // the store is not asked again on every hover.
        try {
            if (!watcher->isCanceled() && watcher->future().resultCount() > 0) {
                QList<HistoryLine> lines = rigLines(watcher->result());
                lines.removeIf([](const HistoryLine& line) { return line.chart != HistoryChart::Hashrate; });
                picture = drawSparkline(lines, span, PictureSize);
            }
        } catch (const std::exception&) {
            // A failed read shows no picture; the store said why in the run log.
        }
        // An entry dropped meanwhile comes back: it was just shown.
        Entry& entry = m_cache[identity];
        entry.asking = false;
        entry.picture = picture;
        entry.readMs = std::max<qint64>(1, m_clock.now().toMSecsSinceEpoch());
        // Lookups number from 1, so 0 marks an entry created just above; unnumbered, it would be
        // the first to go.
        if (entry.used == 0)
            entry.used = ++m_uses;
        // Those asked while the cache was full of questions go now.
        while (m_cache.size() > CacheSize && dropLeastUsed()) {
        }
        // The loop may have erased this very entry, so the reference must not be used from here
        // on.
        emit ready(identity);
    });
    watcher->setFuture(m_store.rigSeries(identity, span.fromMs, span.toMs));
}

bool HistorySparklines::dropLeastUsed()
{
    auto oldest = m_cache.end();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        // Erasing it would lose the asking flag, and the next hover would start a second read.
        if (it->asking)
            continue; // its answer is on the way
        if (oldest == m_cache.end() || it->used < oldest->used)
            oldest = it;
    }
    if (oldest == m_cache.end())
        return false;
    m_cache.erase(oldest);
    return true;
}

QImage drawSparkline(const QList<HistoryLine>& lines, HistorySpan span, QSize size)
{
    double highest = 0;
    int points = 0;
    for (const HistoryLine& line : lines) {
        for (const QList<QPointF>& segment : line.segments) {
            for (const QPointF& point : segment)
                highest = std::max(highest, point.y());
            points += int(segment.size());
        }
    }
    if (points == 0 || span.length() <= 0)
        return {};
    // With only zeros the line lies on the base line, and place() does not divide by zero.
    if (highest <= 0)
        highest = 1;
    // For 180 x 36 the area is 177 x 33. A point halfway through the span at half the highest
    // value lands at x = 1.5 + 88.5 = 90, y = 34.5 - 16.5 = 18.
    const QRectF area(1.5, 1.5, size.width() - 3.0, size.height() - 3.0);
    const auto place = [&](const QPointF& point) {
        return QPointF(area.left() +
                           area.width() * double(point.x() - double(span.fromMs)) / double(span.length()),
                       area.bottom() - area.height() * point.y() / highest);
    };
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
    painter.drawLine(QPointF(area.left(), area.bottom()), QPointF(area.right(), area.bottom()));
    painter.setPen(QPen(QColor(0x1f, 0x77, 0xb4), 1.5));
    for (const HistoryLine& line : lines) {
        for (const QList<QPointF>& segment : line.segments) {
            // A path with a single point has no stroke, so a lone sample is drawn as a dot.
            if (segment.size() == 1) {
                painter.drawPoint(place(segment.first()));
                continue;
            }
            QPainterPath path(place(segment.first()));
            for (qsizetype i = 1; i < segment.size(); ++i)
                path.lineTo(place(segment[i]));
            painter.drawPath(path);
        }
    }
    return image;
}
