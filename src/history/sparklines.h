#pragma once

#include "history/historyview.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class Clock;
class HistoryStore;

// The rig table tooltip's picture: a rig's hashrate over the last 24 hours
// as one small line, broken where nothing was recorded.
//
// Never waits for the store: a rig's first hover asks it and gets no picture
// this time; the answer is kept (at most CacheSize rigs, the least recently
// shown going first) and serves the hovers of the next FreshMs, after which
// the next hover asks again and is served the older picture meanwhile.
class HistorySparklines final : public QObject {
    Q_OBJECT
public:
    static constexpr int CacheSize = 256;
    static constexpr qint64 FreshMs = 5 * 60 * 1000;
    static constexpr QSize PictureSize{180, 36};

    HistorySparklines(HistoryStore& store, const Clock& clock, QObject* parent = nullptr);

    // The rig's picture; a null image until one is read, or when the last
    // 24 hours hold no hashrate of the rig.
    QImage picture(const QString& identity);
    int cachedCount() const { return int(m_cache.size()); }

signals:
    // A picture was read for the rig.
    void ready(const QString& identity);

private:
    struct Entry {
        QImage picture;
        qint64 readMs = 0; // when its answer came
        quint64 used = 0;  // the number of the lookup that last showed it
        bool asking = false;
    };
    void ask(const QString& identity, qint64 nowMs);
    bool dropLeastUsed(); // false when every entry waits for its answer

    HistoryStore& m_store;
    const Clock& m_clock;
    QHash<QString, Entry> m_cache;
    quint64 m_uses = 0;
};

// The line of the hashrate lines over span, scaled to the picture from 0 to
// the highest value; a null image when they hold no point.
QImage drawSparkline(const QList<HistoryLine>& lines, HistorySpan span, QSize size);
