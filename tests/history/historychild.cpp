// Drives a history store from a process of its own, for faults a test cannot
// bring on itself:
//   write FOLDER  writes numbered batches forever, printing "written N" once
//                 batch N is in the file; the test kills it at any moment.
//   fsize FOLDER  records under a file size limit just above the file's size
//                 (a real write error), then lifts the limit; prints the
//                 store's notes and, at the end, "rows N" for the rows found.
#include "history/historystore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int Rigs = 20;
constexpr qint64 HourMs = 3600 * 1000;

HistoryBatch batch(qint64 base, int n)
{
    HistoryBatch b;
    for (int rig = 0; rig < Rigs; ++rig) {
        RigSample s;
        s.identity = QStringLiteral("pcid:%1").arg(rig);
        s.name = QStringLiteral("rig-%1").arg(rig);
        s.startMs = base + qint64(n) * HistorySampleSeconds * 1000;
        s.coin = QStringLiteral("ETC");
        s.unit = QStringLiteral("MH/s");
        s.hashrate = n;
        s.gpuTemps = QList<float>(8, 60.f);
        s.onlineSeconds = HistorySampleSeconds;
        b.samples.append(s);
    }
    b.events.append({base + qint64(n) * HistorySampleSeconds * 1000, QStringLiteral("pcid:0"),
                     QStringLiteral("rig-0"), HistoryEventKind::Online, QStringLiteral("batch %1").arg(n)});
    return b;
}

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: rigmon-historychild write|fsize FOLDER\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    HistoryStore store(QString::fromLocal8Bit(argv[2]));
    // Samples of the last days: the store keeps them whatever the date.
    const qint64 base = (QDateTime::currentMSecsSinceEpoch() / HourMs - 48) * HourMs;
    if (mode == QLatin1String("write")) {
        store.open();
        for (int n = 0;; ++n) {
            store.record(batch(base, n));
            store.written().waitForFinished();
            say(QStringLiteral("written %1").arg(n));
        }
    }
    if (mode != QLatin1String("fsize"))
        return 2;

    QObject::connect(&store, &HistoryStore::note, &app,
                     [](const QString& text) { say(QStringLiteral("note ") + text); });
    store.open();
    store.record(batch(base, 0));
    store.written().waitForFinished();
    // From here on the file may not grow: the next batches fail to be written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(QFileInfo(store.path() + QStringLiteral("-wal")).size() + 1);
    ::setrlimit(RLIMIT_FSIZE, &tight);
    int n = 1;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, &app, [&] { store.record(batch(base, n++)); });
    feed.start(20);
    bool stopped = false;
    QObject::connect(&store, &HistoryStore::recordingChanged, &app, [&](bool on) {
        if (!on) {
            stopped = true;
            // Stopped: a few more batches are kept, then the room comes back.
            QTimer::singleShot(300, &app, [&] {
                feed.stop();
                ::setrlimit(RLIMIT_FSIZE, &old);
            });
            return;
        }
        if (!stopped)
            return;
        QTimer::singleShot(0, &app, [&] {
            store.written().waitForFinished();
            auto series = store.rigSeries(QStringLiteral("pcid:0"), base, base + 48 * HourMs);
            series.waitForFinished();
            say(QStringLiteral("recorded %1 of %2").arg(series.result().points.size()).arg(n));
            app.quit();
        });
    });
    QTimer::singleShot(60000, &app, [&] {
        say(QStringLiteral("timeout"));
        app.exit(1);
    });
    return app.exec();
}
