#include "metrics/scrapescheduler.h"

#include <algorithm>
#include <utility>

ScrapeScheduler::ScrapeScheduler(Snapshotter snapshot, QObject* parent)
    : ScrapeScheduler(
          std::move(snapshot),
          [](const FarmSnapshot& farm, const std::atomic<bool>& cancelled) {
              return formatExposition(farm, &cancelled);
          },
          parent)
{}

ScrapeScheduler::ScrapeScheduler(Snapshotter snapshot, Formatter format, QObject* parent)
    : QObject(parent), m_snapshot(std::move(snapshot)), m_format(std::move(format))
{
    // One format at a time: scrapes share it rather than take a second core.
    m_worker.setMaxThreadCount(1);
}

ScrapeScheduler::~ScrapeScheduler()
{
    // Nobody is left to read the answer: the running format stops at its next
    // rig, and nothing else is ever queued behind it.
    for (const Waiter& waiter : m_waiting)
        disconnect(waiter.destroyed);
    m_waiting.clear();
    if (m_running)
        m_running->store(true);
    m_worker.waitForDone();
}

bool ScrapeScheduler::request(QObject* scraper, Answer answer)
{
    if (int(m_waiting.size()) >= MaxWaiting)
        return false;
    const QMetaObject::Connection destroyed =
        connect(scraper, &QObject::destroyed, this, [this, scraper] { withdraw(scraper); });
    m_waiting.push_back({scraper, std::move(answer), destroyed});
    // A running format that has been cancelled is not shared: a new one
    // starts as soon as it has stopped.
    if (!m_running)
        startFormat();
    return true;
}

void ScrapeScheduler::withdraw(QObject* scraper)
{
    const auto gone =
        std::remove_if(m_waiting.begin(), m_waiting.end(), [this, scraper](const Waiter& waiter) {
            if (waiter.scraper != scraper)
                return false;
            disconnect(waiter.destroyed);
            return true;
        });
    m_waiting.erase(gone, m_waiting.end());
    if (m_waiting.empty() && m_running)
        m_running->store(true);
}

void ScrapeScheduler::startFormat()
{
    // The copy is quick and the formatting is not: only the copy touches the
    // registry, here on its thread.
    auto snapshot = std::make_shared<const FarmSnapshot>(m_snapshot());
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_running = cancelled;
    ++m_formatsStarted;
    m_worker.start([this, format = m_format, snapshot, cancelled] {
        QByteArray text = format(*snapshot, *cancelled);
        // The destructor waits for this job, so the scheduler outlives the post.
        QMetaObject::invokeMethod(
            this,
            [this, text = std::move(text), wasCancelled = cancelled->load()] {
                formatEnded(text, wasCancelled);
            },
            Qt::QueuedConnection);
    });
}

void ScrapeScheduler::formatEnded(const QByteArray& text, bool cancelled)
{
    m_running.reset();
    if (cancelled) {
        // Scrapes that came after the cancel get a format of their own.
        if (!m_waiting.empty())
            startFormat();
        return;
    }
    // An answer may start the next request (or withdraw one) from inside.
    std::vector<Waiter> answered = std::exchange(m_waiting, {});
    for (const Waiter& waiter : answered)
        disconnect(waiter.destroyed);
    for (const Waiter& waiter : answered)
        waiter.answer(text);
}
