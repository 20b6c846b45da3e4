/*
 * Drives the status uploads from one timer: a check reads the clock and the settings, then sends
 * the farm summary, a round of per-rig uploads, or both when their periods have run out. A round
 * copies the registry's rigs, then sendMore() fills the free request slots and onRigAnswer() calls
 * it again after an answer, until finishRound() logs and ends the round. These three share m_round
 * and need it set; finishing or stopping clears it.
 */
#include "push/statusuploads.h"

#include "base/clock.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "push/pushconfig.h"
#include "push/pushtexts.h"
#include "push/uploadqueries.h"
#include "riglink/rigregistry.h"
#include "web/webclient.h"

#include <vector>

namespace {

// Why a request failed, for the log file: the operator's words with the
// host, and the technical reason. Neither holds the query.
QString reasonOf(const WebAnswer& answer)
{
    return answer.detail.isEmpty() ? answer.errorText() : answer.errorText() + u'：' + answer.detail;
}

} // namespace

// One round of per-rig uploads. Its requests are dropped with it.
struct StatusUploads::Round : QObject {
    // Fixed when the round begins, so a changed setting takes effect with the next round.
    QString address;
    std::vector<RigUpload> rigs; // as the registry held them when the round began
    // Index of the first rig not yet sent; equal to rigs.size() when nothing is left to send.
    std::size_t next = 0;
    int inFlight = 0;
    int failed = 0;
    // Counted in the order the answers arrive, and set back to 0 by a good one.
    int failedInRow = 0;
    std::size_t abandoned = 0;
    QString firstReason;
};

StatusUploads::StatusUploads(const RigRegistry& registry, Settings& settings, WebClient& web,
                             const Clock& clock, RunLog& log, QString machineId, QObject* parent)
    : QObject(parent), m_registry(registry), m_settings(settings), m_web(web), m_clock(clock), m_log(log),
      m_code(std::move(machineId))
{
    m_timer.setInterval(CheckMs);
    connect(&m_timer, &QTimer::timeout, this, &StatusUploads::checkDue);
    connect(&registry, &RigRegistry::rigSilent, this, [this](RigKey key) { m_silent.insert(key); });
    connect(&registry, &RigRegistry::rigOnline, this, [this](RigKey key) { m_silent.remove(key); });
    // A removed rig's key must go too, or a rig that later has the same key could be reported as
    // silent.
    connect(&registry, &RigRegistry::rigRemoved, this, [this](RigKey key) { m_silent.remove(key); });
}

StatusUploads::~StatusUploads() = default;

void StatusUploads::setServiceRunning(bool running)
{
    // A repeated start must not begin the periods again.
    if (running == m_running)
        return;
    m_running = running;
    if (!running) {
        m_timer.stop();
        // The round is the context object of its requests; the summary's request has this object
        // instead and is not tied to the round.
        m_round.reset();
        return;
    }
    m_summaryFrom = m_roundFrom = m_clock.now();
    m_timer.start();
}

bool StatusUploads::due(QDateTime& from, int seconds, const QDateTime& now)
{
    // With `from` at 10:00 and the clock set back to 09:00, `from` becomes 09:00, so an hourly
    // period ends at 10:00 by the new clock.
    if (now < from)
        from = now;
    return from.secsTo(now) >= seconds;
}

void StatusUploads::checkDue()
{
    if (!m_running)
        return;
    const QDateTime now = m_clock.now();
    const PushConfig config = PushConfig::read(m_settings);
    if (due(m_summaryFrom, SummarySeconds, now)) {
        // The period restarts before sending and even if sending is not allowed, so a refused
        // summary is tried again only a full period later. Taking `now` rather than adding the
        // period means a long gap brings one upload, not several.
        m_summaryFrom = now;
        sendSummary(config);
    }
    if (due(m_roundFrom, config.rigUploadMinutes * 60, now)) {
        m_roundFrom = now;
        startRound(config);
    }
}

bool StatusUploads::allowed(const PushConfig& config, const QString& address) const
{
    return config.configured() && !address.isEmpty() && m_settings.flag(SettingKeys::WeChatRegistered);
}

void StatusUploads::sendSummary(const PushConfig& config)
{
    if (!allowed(config, config.summaryAddress))
        return;
    WebRequest request;
    request.address = UploadQueries::summary(config.summaryAddress, m_code, m_registry);
    m_web.fetch(request, this, [this](const WebAnswer& answer) {
        if (!answer.ok())
            m_log.note(PushTexts::UploadSummaryFailed.arg(reasonOf(answer)));
    });
}

void StatusUploads::startRound(const PushConfig& config)
{
    if (!allowed(config, config.rigAddress))
        return;
    if (m_round) {
        m_log.add(PushTexts::UploadRoundSkipped);
        return;
    }
    auto round = std::make_unique<Round>();
    round->address = config.rigAddress;
    round->rigs.reserve(std::size_t(m_registry.size()));
    for (const RigKey key : m_registry.keys()) {
        if (const RigRecord* rig = m_registry.find(key))
            round->rigs.push_back(RigUpload::of(*rig, m_silent.contains(key)));
    }
    // No round is stored for an empty registry, so roundFinished() is not emitted either.
    if (round->rigs.empty())
        return;
    // Must come before sendMore(), which works on m_round.
    m_round = std::move(round);
    sendMore();
}

void StatusUploads::sendMore()
{
    Round& round = *m_round;
    // Each request is built as it goes out: a round of ten thousand rigs
    // never holds ten thousand addresses, nor spends them in one go.
    while (round.inFlight < MaxInFlight && round.next < round.rigs.size()) {
        WebRequest request;
        request.address = UploadQueries::rig(round.address, m_code, round.rigs[round.next++]);
        ++round.inFlight;
        m_web.fetch(request, &round, [this](const WebAnswer& answer) { onRigAnswer(answer); });
    }
    // The loop leaves with no request in flight only when every rig has been sent or given up, so
    // this is the round's end.
    if (round.inFlight == 0)
        finishRound();
}

void StatusUploads::onRigAnswer(const WebAnswer& answer)
{
    Round& round = *m_round;
    // Frees the slot first, so that sendMore() below can fill it with the next rig.
    --round.inFlight;
    if (answer.ok()) {
        round.failedInRow = 0;
    } else {
        ++round.failed;
        if (round.firstReason.isEmpty())
            round.firstReason = reasonOf(answer);
        // With 100 rigs and only failures, 11 are sent when the eighth answer arrives: 89 are
        // abandoned, and the 3 still in flight are waited for. The test on `next` keeps a later
        // failure from overwriting `abandoned` with 0.
        if (++round.failedInRow >= GiveUpAfterFailures && round.next < round.rigs.size()) {
            round.abandoned = round.rigs.size() - round.next;
            round.next = round.rigs.size();
        }
    }
    sendMore();
}

void StatusUploads::finishRound()
{
    const Round& round = *m_round;
    if (round.failed > 0) {
        // One arg() call with all three values replaces them in a single pass, so a "%1" inside
        // the reason stays as text.
        QString line = PushTexts::UploadRigsFailed.arg(QString::number(round.rigs.size()),
                                                       QString::number(round.failed), round.firstReason);
        if (round.abandoned > 0)
            line += PushTexts::UploadRoundAbandoned.arg(QString::number(round.abandoned));
        m_log.note(line);
    }
    // Deleting the round here is safe: the answer being handled is no longer
    // its request, and it has no other.
    m_round.reset();
    // Emitted after the reset, so a directly connected slot already sees roundRunning() as false.
    emit roundFinished();
}
