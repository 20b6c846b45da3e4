/*
 * Records history through a queue and a writer thread, and answers queries on a reader thread.
 * record() puts a batch in the queue, which Impl::mutex guards, and posts drain(), which writes
 * the oldest batch first and then rolls up complete days. A failed write stops the worker, and a
 * timer retries while batches collect in the queue. Queries pass through ask() to a pool of one
 * thread, where readerNow() reopens its connection whenever generation has changed. open() must
 * start the writer before record() accepts anything.
 */
#include "history/historystore.h"

#include "history/historyreader.h"
#include "history/historyschema.h"
#include "history/historytexts.h"
#include "history/historywriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <deque>

namespace {

// Batches kept while recording is stopped (a full disk), counted in rows:
// about two hours at 10,000 rigs, days at a hundred; tens of MiB of memory.
constexpr qint64 MaxKeptRows = 250000;
constexpr int RetryMs = 10 * 1000;
// The first pass waits until the program has run a while; PassMs is counted from the end of one
// pass to the start of the next.
constexpr int FirstPassMs = 5 * 60 * 1000;
constexpr int PassMs = 60 * 60 * 1000;

// The weight of a batch in queuedRows; it is added on push and taken off on pop, so it must come
// out the same both times.
qint64 rowsOf(const HistoryBatch& batch)
{
    return batch.samples.size() + batch.farm.size() + batch.events.size();
}

// Numbers the stores of this process. Qt's connection names are process-wide, so two stores with
// equal names would replace each other's connections.
std::atomic<int> nextInstance{1};

} // namespace

// The writer thread's side: the connection, the timers, the stopped state.
class HistoryWriterWorker : public QObject {
public:
    explicit HistoryWriterWorker(HistoryStore::Impl* d);
    void start();
    void drain();
    void retry();
    void pass();
    void finish();

private:
    bool writeFront();
    bool openFile(bool damaged);
    void stop(const QString& why);
    void resume();

    HistoryStore::Impl* d;
    HistoryWriter m_writer;
    QTimer* m_retry = nullptr;
    QTimer* m_pass = nullptr;
    // Used on the writer thread alone. While it is set, drain() and pass() return at once and the
    // batches wait in the queue for retry().
    bool m_stopped = false;
    bool m_inPass = false;
    // For batches refused as bad data, and not reset; Impl::droppedSaid is for batches dropped
    // over the row bound, and resume() resets it.
    bool m_droppedSaid = false;
};

struct HistoryStore::Impl {
    HistoryStore* q;
    QString folder;
    QString path;
    Mode mode;
    int instance = nextInstance++;

    std::unique_ptr<QLockFile> lock;
    QThread writerThread;
    HistoryWriterWorker* worker = nullptr;
    // Set once by open() in Record mode, after the lock is taken. Without it there is no worker to
    // post to, so each method that posts checks it first.
    bool started = false;

    // Shared by the GUI thread and the writer.
    QMutex mutex;
    // Oldest batch at the front. A batch stays here while it is being written, so a failed write
    // loses nothing.
    std::deque<HistoryBatch> queue;
    // The sum of rowsOf() over the queue, changed under the same lock as the queue itself.
    qint64 queuedRows = 0;
    bool droppedSaid = false;
    HistoryRetention retention;
    std::atomic<bool> recording{false};
    std::atomic<bool> failWrites{false};
    std::atomic<int> generation{0}; // bumped each time the writer (re)opens a file

    // The reader thread: one thread, its own connection.
    mutable QThreadPool readerPool;
    // Created, used and destroyed on the pool's thread, because a Qt SQL connection may be used
    // only by the thread that made it.
    std::unique_ptr<HistoryReader> reader;
    int readerGeneration = 0;

    // Usable from either thread. The signal is queued even when the caller is on the GUI thread,
    // so listeners hear it after the caller has returned to the event loop.
    void postNote(const QString& text)
    {
        QMetaObject::invokeMethod(
            q, [q = q, text] { emit q->note(text); }, Qt::QueuedConnection);
    }
    void postRecording(bool on)
    {
        // Set before the signal is queued, so isRecording() may already be ahead of the
        // recordingChanged() that a listener is handling.
        recording = on;
        QMetaObject::invokeMethod(
            q, [q = q, on] { emit q->recordingChanged(on); }, Qt::QueuedConnection);
    }
    QString connectionName(const char* side) const
    {
        return QStringLiteral("history-%1-%2").arg(QLatin1String(side)).arg(instance);
    }
    // On the reader thread.
    HistoryReader* readerNow()
    {
        // Read once: if the writer reopens the file while the reader is being opened,
        // readerGeneration keeps the older number and the next query opens again.
        const int current = generation;
        if (current == 0)
            return nullptr;
        if (!reader || readerGeneration != current) {
            // Old and new reader share one connection name, so the old one has to be gone before
            // the new one opens. If open() then fails, reader stays null and the next query tries
            // again.
            reader.reset();
            auto fresh = std::make_unique<HistoryReader>(path, connectionName("read"));
            if (!fresh->open())
                return nullptr;
            reader = std::move(fresh);
            readerGeneration = current;
        }
        return reader.get();
    }
    // A promise, not QtConcurrent::run: a caller waiting on the future would
    // take a task that has not started and run it on its own thread, which
    // has no connection (and on the GUI thread must not touch SQL).
    template <typename T, typename F> QFuture<T> ask(F query) const
    {
        // Shared because QPromise can only be moved, while the pool takes a std::function, which
        // must be copyable.
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        // The raw pointer stays valid because the destructor waits for the pool before Impl goes
        // away.
        auto* self = const_cast<Impl*>(this);
        readerPool.start([self, query, promise] {
            HistoryReader* reader = self->readerNow();
            // Without a reader the answer is a default-made T, so a caller sees an empty result
            // and the future still finishes.
            promise->addResult(reader ? query(*reader) : T());
            promise->finish();
        });
        return future;
    }
};

HistoryWriterWorker::HistoryWriterWorker(HistoryStore::Impl* d)
    : d(d), m_writer(d->path, d->connectionName("write"))
{}

bool HistoryWriterWorker::openFile(bool damaged)
{
    const HistoryWriter::Opened opened = m_writer.open(damaged);
    if (!opened.note.isEmpty())
        d->postNote(opened.note);
    if (!opened.ok) {
        stop(HistoryTexts::StoppedCannotOpen.arg(QDir::toNativeSeparators(d->path), opened.failure));
        return false;
    }
    // Tells readerNow() to drop its connection, which may still be on a file that has been
    // replaced.
    ++d->generation;
    return true;
}

// Runs on the writer thread, since a timer can be started only on the thread it lives on.
void HistoryWriterWorker::start()
{
    m_retry = new QTimer(this);
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &HistoryWriterWorker::retry);
    m_pass = new QTimer(this);
    m_pass->setSingleShot(true);
    connect(m_pass, &QTimer::timeout, this, [this] {
        pass();
        // Started again only after pass() has returned, so a long pass cannot make passes pile up.
        m_pass->start(PassMs);
    });
    if (!openFile(false))
        return;
    d->postRecording(true);
    m_pass->start(FirstPassMs);
    // Takes up the batches that record() queued while the file was being opened.
    drain();
}

// While already stopped, a further reason is ignored and the first one stands.
void HistoryWriterWorker::stop(const QString& why)
{
    if (m_stopped)
        return;
    m_stopped = true;
    d->postNote(why);
    d->postRecording(false);
    m_retry->start();
}

void HistoryWriterWorker::resume()
{
    m_stopped = false;
    m_retry->stop();
    {
        QMutexLocker locker(&d->mutex);
        // Lets record() report dropped batches again should a later stop last too long.
        d->droppedSaid = false;
    }
    d->postNote(HistoryTexts::Resumed.arg(QDir::toNativeSeparators(d->path)));
    d->postRecording(true);
}

// Writes the oldest batch; it leaves the queue only once it is in the file.
bool HistoryWriterWorker::writeFront()
{
    HistoryBatch batch;
    {
        QMutexLocker locker(&d->mutex);
        if (d->queue.empty())
            return false;
        // A copy, so that the mutex is free during the write and record() never waits for the
        // disk; Qt's lists share their data, so it costs little.
        batch = d->queue.front();
    }
    bool written = false;
    if (!d->failWrites) {
        written = m_writer.write(batch);
        // A corrupt file is reopened as damaged and the same batch tried once more. If that open
        // fails, openFile() has already stopped recording with its own reason.
        if (!written && m_writer.errorIsCorrupt() && openFile(true))
            written = m_writer.write(batch);
    }
    // The oldest batch is tried first each time, so one the database refuses for its content would
    // hold up all behind it; it is given up instead.
    if (!written && !d->failWrites && m_writer.errorIsBadData()) {
        if (!m_droppedSaid)
            d->postNote(HistoryTexts::BatchDropped.arg(m_writer.error().databaseText()));
        m_droppedSaid = true;
        written = true; // leaves the queue as if written
    }
    if (!written) {
        const QString file = QDir::toNativeSeparators(d->path);
        if (d->failWrites || m_writer.errorIsFull())
            stop(HistoryTexts::StoppedDiskFull.arg(file));
        else if (m_writer.isOpen())
            stop(HistoryTexts::StoppedWriteError.arg(file, m_writer.error().databaseText()));
        return false;
    }
    {
        QMutexLocker locker(&d->mutex);
        // A drop while writing took the front away already: it was written,
        // and the one that is front now is not.
        if (!d->queue.empty()) {
            d->queuedRows -= rowsOf(d->queue.front());
            d->queue.pop_front();
        }
    }
    // The batch has left the queue by now, so a failure here stops recording without the batch
    // being written a second time on the retry.
    if (!m_writer.rollUpCompleteDays()) {
        stop(m_writer.errorIsFull() ? HistoryTexts::StoppedDiskFull.arg(QDir::toNativeSeparators(d->path))
                                    : HistoryTexts::StoppedWriteError.arg(QDir::toNativeSeparators(d->path),
                                                                          m_writer.error().databaseText()));
        return false;
    }
    return true;
}

// Writes until the queue is empty or a write stops recording. Calling it with nothing to do is
// harmless, so extra posted calls need no check.
void HistoryWriterWorker::drain()
{
    if (m_stopped || !m_writer.isOpen())
        return;
    while (writeFront()) {
    }
}

void HistoryWriterWorker::retry()
{
    if (!m_stopped)
        return;
    if (!m_writer.isOpen()) {
        // Already stopped, so a failed open needs no call to stop(); the timer keeps running and
        // tries again after RetryMs.
        const HistoryWriter::Opened opened = m_writer.open(false);
        if (!opened.note.isEmpty())
            d->postNote(opened.note);
        if (!opened.ok)
            return;
        ++d->generation;
    }
    bool empty;
    {
        QMutexLocker locker(&d->mutex);
        empty = d->queue.empty();
    }
    // Nothing kept: a write of nothing tells whether the file takes writes again.
    if (empty && (d->failWrites || !m_writer.write(HistoryBatch())))
        return;
    if (!empty) {
        m_stopped = false; // writeFront() stops again, without a second note
        const bool ok = writeFront();
        if (!ok) {
            m_stopped = true;
            return;
        }
    }
    // Before drain(), because drain() may stop again: its note, its signal and the restarted timer
    // must then come last and not be undone by resume().
    resume();
    drain();
}

void HistoryWriterWorker::pass()
{
    if (m_stopped || m_inPass || !m_writer.isOpen())
        return;
    m_inPass = true;
    HistoryRetention retention;
    {
        QMutexLocker locker(&d->mutex);
        // Copied, so the whole pass works with one set of limits and setRetention() does not wait
        // for it.
        retention = d->retention;
    }
    // Batches that come meanwhile are written between the chunks.
    const bool ok = m_writer.pass(QDateTime::currentMSecsSinceEpoch(), retention, [this] { drain(); });
    m_inPass = false;
    // drain() may have stopped recording from within the pass; that stop has given its reason
    // already.
    if (!ok && !m_stopped) {
        const QString file = QDir::toNativeSeparators(d->path);
        stop(m_writer.errorIsFull()
                 ? HistoryTexts::StoppedDiskFull.arg(file)
                 : HistoryTexts::StoppedWriteError.arg(file, m_writer.error().databaseText()));
    }
}

// Timers and connection belong to the writer thread, so they are ended here and not in the
// destructor of the store.
void HistoryWriterWorker::finish()
{
    drain();
    delete m_retry;
    delete m_pass;
    m_retry = m_pass = nullptr;
    m_writer.close();
}

HistoryStore::HistoryStore(const QString& folder, Mode mode, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->folder = folder;
    d->path = QDir(folder).filePath(fileName());
    d->mode = mode;
    d->readerPool.setMaxThreadCount(1);
    d->readerPool.setExpiryTimeout(-1); // the connection belongs to the one thread
}

HistoryStore::~HistoryStore()
{
    if (d->started) {
        // Calls posted earlier, such as start() and drain(), run before this one. Blocking makes
        // sure that the connection is closed before the thread is told to quit.
        QMetaObject::invokeMethod(
            d->worker, [worker = d->worker] { worker->finish(); }, Qt::BlockingQueuedConnection);
        d->writerThread.quit();
        d->writerThread.wait();
        // The thread has ended, so nothing else can be using the worker and it may be deleted from
        // here.
        delete d->worker;
    }
    // The reader's connection is closed on its own thread.
    d->readerPool.start([d = d.get()] { d->reader.reset(); });
    // The pool takes its tasks in order, so queries asked earlier are answered first, while Impl
    // still exists.
    d->readerPool.waitForDone();
    // Last, so that another monitor cannot take the folder while this one still has the file open.
    if (d->lock)
        d->lock->unlock();
}

QString HistoryStore::fileName()
{
    return QStringLiteral("history.sqlite");
}

QString HistoryStore::path() const
{
    return d->path;
}

// In Record mode true means only that the writer was started; whether the file opened is told
// later by signals. In ReadOnly mode notes are emitted before the return, so note() must be
// connected beforehand.
bool HistoryStore::open()
{
    const QString file = QDir::toNativeSeparators(d->path);
    if (d->mode == Mode::ReadOnly) {
        if (!QFileInfo(d->path).isFile()) {
            emit note(HistoryTexts::NoHistoryFile.arg(file));
            return false;
        }
        const QString name = d->connectionName("check");
        bool usable = false;
        QString why = HistoryTexts::WhyNotDatabase;
        {
            // In a block of its own: Qt wants every QSqlDatabase object of a connection gone
            // before the connection is removed.
            QSqlDatabase db = HistorySchema::connect(name, d->path, true);
            int version = 0;
            const HistorySchema::FileState state = HistorySchema::inspect(db, d->path, &version);
            usable = state == HistorySchema::FileState::Ours;
            if (state == HistorySchema::FileState::Foreign || state == HistorySchema::FileState::Missing)
                why = HistoryTexts::WhyForeign;
            else if (state == HistorySchema::FileState::Newer)
                why = HistoryTexts::WhyNewer;
        }
        HistorySchema::disconnect(name);
        if (!usable) {
            emit note(HistoryTexts::HistoryFileUnreadable.arg(file, why));
            return false;
        }
        // Nothing is opened for queries yet; a generation other than 0 lets readerNow() open the
        // file on the first one.
        d->generation = 1;
        return true;
    }
    // The lock object stays after a failed attempt too, so a second open() returns false without
    // trying again.
    if (d->started || d->lock)
        return d->started;
    QDir().mkpath(d->folder);
    d->lock = std::make_unique<QLockFile>(d->path + QStringLiteral(".lock"));
    // Only a dead holder's lock is stale, however old a live one's is.
    d->lock->setStaleLockTime(0);
    if (!d->lock->tryLock(0)) {
        // Tells a lock that another process holds from a lock file that could not be made, for
        // instance for lack of rights.
        const bool held = d->lock->error() == QLockFile::LockFailedError;
        d->postNote(held ? HistoryTexts::OtherMonitorRecords.arg(QDir::toNativeSeparators(d->folder))
                         : HistoryTexts::LockUnavailable.arg(QDir::toNativeSeparators(d->lock->fileName())));
        d->postRecording(false);
        // What the other monitor records can still be read.
        if (held && QFileInfo(d->path).isFile())
            d->generation = 1;
        return false;
    }
    d->worker = new HistoryWriterWorker(d.get());
    // Done before any call is posted, so that start() and all later calls run on the writer
    // thread.
    d->worker->moveToThread(&d->writerThread);
    d->writerThread.setObjectName(QStringLiteral("history writer"));
    d->writerThread.start();
    d->started = true;
    QMetaObject::invokeMethod(
        d->worker, [worker = d->worker] { worker->start(); }, Qt::QueuedConnection);
    return true;
}

void HistoryStore::setRetention(const HistoryRetention& retention)
{
    QMutexLocker locker(&d->mutex);
    d->retention = retention;
}

void HistoryStore::record(HistoryBatch batch)
{
    if (!d->started || batch.isEmpty())
        return;
    bool post = false;
    bool dropped = false;
    {
        QMutexLocker locker(&d->mutex);
        d->queuedRows += rowsOf(batch);
        d->queue.push_back(std::move(batch));
        // The oldest go first; the one being written (front) may go too,
        // which the writer notices.
        while (d->queuedRows > MaxKeptRows && d->queue.size() > 1) {
            // With 249,900 rows queued, a batch of 200 makes 250,100, so the front goes; if it had
            // 100 rows, the 250,000 left are within the bound. The last batch stays even when it
            // alone is over it.
            d->queuedRows -= rowsOf(d->queue.front());
            d->queue.pop_front();
            dropped = true;
        }
        // With older batches still queued, either the running drain() loop reaches the new one or
        // retry() does, so no further call is posted.
        post = d->queue.size() == 1 || dropped;
        // From here on dropped means that a note is due: only for the first drop since recording
        // last resumed.
        if (dropped && !d->droppedSaid)
            d->droppedSaid = true;
        else
            dropped = false;
    }
    if (dropped)
        d->postNote(HistoryTexts::KeptDropped.arg(MaxKeptRows));
    if (post)
        QMetaObject::invokeMethod(
            d->worker, [worker = d->worker] { worker->drain(); }, Qt::QueuedConnection);
}

bool HistoryStore::isRecording() const
{
    return d->recording;
}

// The posted call lines up behind start() and any drain() already posted. Without a writer the
// future is finished on return.
QFuture<void> HistoryStore::written() const
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    if (!d->started) {
        promise->finish();
        return future;
    }
    QMetaObject::invokeMethod(
        d->worker,
        [worker = d->worker, promise] {
            worker->drain();
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

QFuture<QList<HistoryRig>> HistoryStore::rigs() const
{
    return d->ask<QList<HistoryRig>>([](HistoryReader& reader) { return reader.rigs(); });
}

QFuture<RigSeries> HistoryStore::rigSeries(const QString& identity, qint64 fromMs, qint64 toMs) const
{
    int sampleDays;
    {
        QMutexLocker locker(&d->mutex);
        // Read here under the lock and passed by value, so the query on the reader thread needs
        // neither the mutex nor the caller's variables.
        sampleDays = d->retention.sampleDays;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return d->ask<RigSeries>(
        [=](HistoryReader& reader) { return reader.rigSeries(identity, fromMs, toMs, now, sampleDays); });
}

QFuture<FarmSeries> HistoryStore::farmSeries(qint64 fromMs, qint64 toMs) const
{
    return d->ask<FarmSeries>([=](HistoryReader& reader) { return reader.farmSeries(fromMs, toMs); });
}

QFuture<QList<HistoryEvent>> HistoryStore::events(qint64 fromMs, qint64 toMs, const QString& identity,
                                                  int limit) const
{
    return d->ask<QList<HistoryEvent>>(
        [=](HistoryReader& reader) { return reader.events(fromMs, toMs, identity, limit); });
}

void HistoryStore::failWritesForTest(bool fail)
{
    d->failWrites = fail;
    // Space is back: try at once rather than on the next retry.
    if (!fail && d->started)
        QMetaObject::invokeMethod(
            d->worker, [worker = d->worker] { worker->retry(); }, Qt::QueuedConnection);
}

// Does nothing while recording is stopped; the hourly timer keeps its own schedule.
void HistoryStore::pruneNow()
{
    if (d->started)
        QMetaObject::invokeMethod(
            d->worker, [worker = d->worker] { worker->pass(); }, Qt::QueuedConnection);
}
