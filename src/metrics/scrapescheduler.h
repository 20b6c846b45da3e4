#pragma once

#include "metrics/exposition.h"

#include <QByteArray>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Hands the farm's exposition to scrapers, whatever carries their requests
// (the HTTP server's connections today). One format at a time runs on a
// worker thread, and every scrape that asks while it runs shares its answer;
// a scraper that leaves takes its request along, and a format nobody waits
// for any more is cancelled. At most MaxWaiting scrapes wait; more are
// refused at once. Lives on the registry's (GUI) thread, where it takes the
// snapshot; never waits for the worker except, on destruction, for a
// cancelled format to notice.
class ScrapeScheduler : public QObject {
public:
    static constexpr int MaxWaiting = 16;

    using Snapshotter = std::function<FarmSnapshot()>;
    // Called on the worker; may return early once `cancelled` is set.
    using Formatter = std::function<QByteArray(const FarmSnapshot&, const std::atomic<bool>& cancelled)>;
    using Answer = std::function<void(const QByteArray& text)>;

    explicit ScrapeScheduler(Snapshotter snapshot, QObject* parent = nullptr);
    ScrapeScheduler(Snapshotter snapshot, Formatter format, QObject* parent = nullptr);
    ~ScrapeScheduler() override;

    // Asks for the exposition on behalf of `scraper`: `answer` is called later,
    // on this thread, with the text, unless the scraper is destroyed or
    // withdraws first. False, and no call, when MaxWaiting scrapes wait already.
    bool request(QObject* scraper, Answer answer);
    // The scraper's requests are dropped (it has gone).
    void withdraw(QObject* scraper);

    int waiting() const { return int(m_waiting.size()); }
    // Formats started since construction, cancelled ones included.
    int formatsStarted() const { return m_formatsStarted; }

private:
    struct Waiter {
        QObject* scraper;
        Answer answer;
        QMetaObject::Connection destroyed;
    };

    void startFormat();
    void formatEnded(const QByteArray& text, bool cancelled);

    Snapshotter m_snapshot;
    Formatter m_format;
    std::vector<Waiter> m_waiting;
    // The running format's flag; null when the worker is idle.
    std::shared_ptr<std::atomic<bool>> m_running;
    int m_formatsStarted = 0;
    QThreadPool m_worker;
};
