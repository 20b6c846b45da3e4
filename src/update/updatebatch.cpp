/*
 * Runs an update over a list of rigs, one rig at a time. The chosen file is read on a worker
 * thread; start() then fixes the command and the file for the run, and next() gives the turn to a
 * rig, sends it the command and returns. From there the batch moves on when the download ends, the
 * wait timer fires or the rig goes offline: all three go through endCurrent() and back to next().
 * m_current and m_turn say whose turn it is, and signals with another turn number are ignored. A
 * running batch ends in finish() or cancel().
 */
#include "update/updatebatch.h"

#include "base/prompter.h"
#include "base/runlog.h"
#include "riglink/linkserver.h"
#include "riglink/rigrecord.h"
#include "riglink/rigregistry.h"
#include "update/updateserver.h"
#include "update/updatetexts.h"
#include "update/updatewire.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Whole seconds for the status texts; the cast truncates, so 1500 ms gives 1.
qint64 seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

} // namespace

QList<RigKey> UpdateBatch::onlineRigs(const RigRegistry& registry, const QList<RigKey>& ticked)
{
    QList<RigKey> rigs;
    // The set just remembers which keys were taken, the list keeps the order: ticks 7, 3, 7 with
    // both rigs online give 7, 3. A key the registry does not know is dropped like an offline one.
    QSet<RigKey> seen;
    for (const RigKey key : ticked) {
        const RigRecord* record = registry.find(key);
        if (record && record->online && !seen.contains(key)) {
            seen.insert(key);
            rigs.append(key);
        }
    }
    return rigs;
}

// The rows are fixed here; start() resets them but adds and removes none. A rig the registry does
// not know still gets a row, with an empty miner name, and is ended as offline if it is still
// unknown at its turn. The context is copied but holds references, so the registry, link, run log
// and prompter must outlive this object.
UpdateBatch::UpdateBatch(const UpdateContext& context, const QList<RigKey>& rigs, const Timeouts& timeouts,
                         QObject* parent)
    : QObject(parent), m_context(context), m_timeouts(timeouts),
      m_server(new UpdateServer(context.io, timeouts.port, this))
{
    for (const RigKey key : rigs) {
        const RigRecord* record = context.registry.find(key);
        m_rows.append(UpdateRow{key, record ? record->displayName() : QString(), {}});
    }
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &UpdateBatch::waitedTooLong);
    connect(m_server, &UpdateServer::downloadStarted, this, &UpdateBatch::downloadStarted);
    connect(m_server, &UpdateServer::downloadEnded, this, &UpdateBatch::downloadEnded);
    connect(m_server, &UpdateServer::note, &context.runLog, &RunLog::add);
    connect(&context.registry, &RigRegistry::rigOffline, this, &UpdateBatch::rigOffline);
}

UpdateBatch::~UpdateBatch()
{
    // Stops the timer and the port while the members still exist; a batch that is still running is
    // logged as cancelled from here.
    cancel();
}

bool UpdateBatch::openPort()
{
    QString reason;
    switch (m_server->start(m_context.port, &reason)) {
    case UpdateServer::StartFailure::None:
        return true;
    case UpdateServer::StartFailure::AddressInUse:
        m_context.prompter.warn(UpdateTexts::WindowTitle, UpdateTexts::PortInUse.arg(m_context.port));
        return false;
    case UpdateServer::StartFailure::Other:
        m_context.prompter.warn(UpdateTexts::WindowTitle,
                                UpdateTexts::PortFailed.arg(m_context.port).arg(reason));
        return false;
    }
    return false;
}

void UpdateBatch::chooseFile(const QString& path)
{
    if (m_running)
        return;
    // These checks run on the calling thread, and a refusal leaves the file chosen before in
    // place. take() repeats them, since the file can change before the worker opens it.
    const UpdateFile::Taken checked = UpdateFile::precheck(path);
    if (checked.error != UpdateFile::Error::None) {
        const bool tooLarge = checked.error == UpdateFile::Error::TooLarge;
        m_context.prompter.warn(tooLarge ? UpdateTexts::TooLargeTitle : UpdateTexts::FileTitle,
                                UpdateFile::errorText(checked, path));
        return;
    }
    // A file read earlier, or still being read, gives way to this one.
    delete m_reader;
    m_path = path;
    m_file.reset();
    m_reading = true;
    m_reader = new QFutureWatcher<UpdateFile::Taken>(this);
    // Connected before setFuture(), so that a reading that finishes at once is still noticed.
    connect(m_reader, &QFutureWatcherBase::finished, this, &UpdateBatch::fileRead);
    m_reader->setFuture(QtConcurrent::run(&UpdateFile::take, path, m_context.copyFolder));
    emit fileChanged();
}

void UpdateBatch::fileRead()
{
    // The result is copied out before the watcher is let go. This slot runs from the watcher's own
    // signal, hence deleteLater() and not delete.
    const UpdateFile::Taken taken = m_reader->result();
    m_reader->deleteLater();
    m_reader = nullptr;
    m_reading = false;
    if (taken.error != UpdateFile::Error::None) {
        const bool tooLarge = taken.error == UpdateFile::Error::TooLarge;
        m_context.prompter.warn(tooLarge ? UpdateTexts::TooLargeTitle : UpdateTexts::FileTitle,
                                UpdateFile::errorText(taken, m_path));
        m_path.clear();
    } else {
        m_file = taken.file;
    }
    emit fileChanged();
}

// The refusals come before the rows are touched, so a start that is turned down leaves the results
// of the last run on show.
void UpdateBatch::start()
{
    if (m_running)
        return;
    if (m_reading) {
        m_context.prompter.inform(UpdateTexts::WindowTitle, UpdateTexts::FileNotReady);
        return;
    }
    if (!m_file) {
        m_context.prompter.warn(UpdateTexts::IncompleteTitle, UpdateTexts::NoFile);
        return;
    }
    if (!m_server->isListening() && !openPort())
        return;
    // The command carries the server's port, so it is built once the port is open.
    const std::optional<QByteArray> command = UpdateWire::command(*m_file, m_server->port());
    if (!command) // the name was checked when the file was chosen
        return;
    m_command = *command;
    m_sending = m_file;
    for (int row = 0; row < m_rows.size(); ++row) {
        // Status and flags of an earlier run are cleared; rig and miner name stay.
        m_rows[row] = UpdateRow{m_rows[row].rig, m_rows[row].miner, {}};
        emit rowChanged(row);
    }
    m_running = true;
    // Minus one, so that the increment in next() lands on row 0. With no rows at all next() goes
    // straight to finish().
    m_current = -1;
    say(0, UpdateTexts::Started.arg(m_rows.size()).arg(QFileInfo(m_path).fileName()));
    emit runningChanged(true);
    next();
}

void UpdateBatch::next()
{
    // Rigs that cannot be reached end at once; the loop goes on to the first
    // that is told to fetch the file.
    while (++m_current < m_rows.size()) {
        const RigRecord* record = m_context.registry.find(m_rows[m_current].rig);
        if (!record || !record->online) {
            endRow(m_current, UpdateTexts::Offline);
            continue;
        }
        // The server must know whom to expect before the command goes out, because the rig may
        // connect as soon as it has it. Turn 0 means that no turn was set up.
        m_turn = m_server->expect(record->IP, m_sending);
        if (m_turn == 0 || !m_context.link.send(record->handle, m_command)) {
            // Takes back what expect() set up, so the port does not go on waiting for a rig whose
            // command failed.
            m_server->endTurn();
            m_turn = 0;
            endRow(m_current, UpdateTexts::SendFailed);
            continue;
        }
        setStatus(m_current, UpdateTexts::Waiting);
        // Covers the time from the command to the start of the download; downloadStarted() stops
        // it, and from then on the port's own timeouts apply.
        m_wait.start(m_timeouts.download);
        return;
    }
    finish();
}

void UpdateBatch::downloadStarted(quint64 turn)
{
    // A signal can still be on its way when the batch has moved on or was cancelled; its turn
    // number no longer matches and it is dropped.
    if (!m_running || turn != m_turn)
        return;
    m_wait.stop();
    setStatus(m_current, UpdateTexts::Downloading);
}

void UpdateBatch::downloadEnded(quint64 turn, const DownloadResult& result)
{
    if (!m_running || turn != m_turn)
        return;
    // A rig that took the bytes but confirmed no hash is delivered, not verified. A mismatch is
    // neither, so the summary counts it as failed.
    const bool delivered =
        result.outcome == DownloadOutcome::Verified || result.outcome == DownloadOutcome::Unverified;
    endCurrent(outcomeText(result), delivered, result.outcome == DownloadOutcome::Verified);
}

void UpdateBatch::waitedTooLong()
{
    if (m_running)
        endCurrent(UpdateTexts::NoDownload.arg(seconds(m_timeouts.download)));
}

void UpdateBatch::rigOffline(RigKey key)
{
    // Another rig going offline changes nothing now: its row is judged when its turn comes. The
    // range check matters because m_current is -1 until the first turn is given.
    if (m_running && m_current >= 0 && m_current < m_rows.size() && m_rows[m_current].rig == key)
        endCurrent(UpdateTexts::Offline);
}

// Timer and turn are cleared before next() sets them up for the following rig. next() may also end
// the batch, so m_current can be -1 on return.
void UpdateBatch::endCurrent(const QString& status, bool delivered, bool verified)
{
    m_wait.stop();
    m_server->endTurn();
    m_turn = 0;
    endRow(m_current, status, delivered, verified);
    next();
}

void UpdateBatch::setStatus(int row, const QString& status)
{
    m_rows[row].status = status;
    emit rowChanged(row);
}

void UpdateBatch::endRow(int row, const QString& status, bool delivered, bool verified)
{
    UpdateRow& r = m_rows[row];
    // The flags are set before setStatus() emits rowChanged(), so a listener that reads rows()
    // sees the finished row.
    r.ended = true;
    r.delivered = delivered;
    r.verified = verified;
    setStatus(row, status);
    say(r.rig, UpdateTexts::RowLog.arg(r.miner, status));
}

void UpdateBatch::say(RigKey rig, const QString& text)
{
    m_context.runLog.add(text);
    if (m_context.events)
        m_context.events(rig, text);
}

void UpdateBatch::finish()
{
    int verified = 0, unverified = 0, failed = 0;
    for (const UpdateRow& row : std::as_const(m_rows)) {
        // Verified is tested first because a verified row is delivered too. Each row falls into
        // one count, so the three add up to the number of rows.
        if (row.verified)
            ++verified;
        else if (row.delivered)
            ++unverified;
        else
            ++failed;
    }
    // Cleared before the summary and the signal go out, so listeners already see the batch as
    // over.
    m_running = false;
    m_current = -1;
    m_sending.reset();
    say(0, UpdateTexts::Summary.arg(verified).arg(unverified).arg(failed));
    emit runningChanged(false);
}

void UpdateBatch::cancel()
{
    // Deleting the watcher drops the result but does not stop the worker, which runs take() to its
    // end.
    delete m_reader;
    m_reader = nullptr;
    m_reading = false;
    m_wait.stop();
    m_server->stop();
    if (!m_running)
        return;
    // The rig in progress counts as left: with 5 rigs and the third one downloading, the text says
    // 3.
    int left = 0;
    for (const UpdateRow& row : std::as_const(m_rows))
        left += row.ended ? 0 : 1;
    m_running = false;
    m_turn = 0;
    m_current = -1;
    m_sending.reset();
    say(0, UpdateTexts::Cancelled.arg(left));
    emit runningChanged(false);
}

QString UpdateBatch::outcomeText(const DownloadResult& result) const
{
    switch (result.outcome) {
    case DownloadOutcome::Verified:
        return UpdateTexts::Verified;
    case DownloadOutcome::Unverified:
        return UpdateTexts::Unverified;
    case DownloadOutcome::Refused:
        return UpdateTexts::Refused.arg(result.reason);
    case DownloadOutcome::Mismatch:
        return UpdateTexts::Mismatch;
    case DownloadOutcome::Broken:
        // The connection can also break after the last byte was written, while the result is
        // awaited; sent then equals the file's size and the status gets a text of its own.
        if (m_sending && result.sent == m_sending->size())
            return UpdateTexts::ClosedUnread;
        return UpdateTexts::Broken.arg(result.sent).arg(m_sending ? m_sending->size() : 0);
    case DownloadOutcome::Stalled:
        return UpdateTexts::Stalled.arg(seconds(m_timeouts.port.stall));
    case DownloadOutcome::NoResult:
        return UpdateTexts::NoResult.arg(seconds(m_timeouts.port.result));
    case DownloadOutcome::ReadError:
        return UpdateTexts::ReadError;
    }
    return {};
}
