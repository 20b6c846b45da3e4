/*
 * Carries alarm notices to the bound WeChat user, one request at a time. A notice goes from push()
 * into m_gathering, through releaseGathered() into m_queue, and sendNext() takes it into
 * m_current; withToken(), sendCurrent() and onSent() then lead to finishCurrent(), which calls
 * sendNext() again. m_busy and m_associating both hold the queue back, so whatever ends a message
 * or an association has to clear its flag and call sendNext(), or the waiting messages stall.
 * DailyCap keeps the stored count, while the shares and the held-back alarms live in memory and
 * follow its day.
 */
#include "push/pushchannel.h"

#include "alarms/alarmnotice.h"
#include "base/clock.h"
#include "base/printabletext.h"
#include "base/programfiles.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "push/pushconfig.h"
#include "push/pushreplies.h"
#include "push/pushrequests.h"
#include "push/pushtexts.h"
#include "web/webclient.h"

#include <QDir>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What WeChat answers when the token is invalid, not the newest or expired.
bool isTokenError(const QString& errCode)
{
    return errCode == u"40001"_s || errCode == u"40014"_s || errCode == u"42001"_s;
}

constexpr qsizetype MaxShownChars = 64;

} // namespace

PushChannel::PushChannel(Settings& settings, WebClient& web, const Clock& clock, RunLog& log,
                         const QString& programFolder, QString machineId, QObject* parent)
    : QObject(parent), m_settings(settings), m_web(web), m_clock(clock), m_log(log),
      m_machineId(std::move(machineId)),
      m_cap(QDir(programFolder).filePath(ProgramFiles::PushCount), clock, log)
{}

PushChannel::~PushChannel() = default;

// Association.

void PushChannel::associate()
{
    namespace K = SettingKeys;
    // Raised even when no request follows, so that an answer still on its way from an earlier call
    // no longer matches and cannot overwrite the binding set here.
    const quint64 attempt = ++m_attempt;
    m_serviceLimit.reset();
    const QString phone = m_settings.value(K::WeChatPhone).trimmed();
    if (!m_settings.flag(K::WeChatRegistered) || phone.isEmpty()) {
        m_binding = {};
        endAssociation();
        return;
    }
    const PushConfig config = PushConfig::read(m_settings);
    if (!config.configured()) {
        m_log.add(PushTexts::NotConfigured);
        m_binding = {};
        endAssociation();
        return;
    }
    m_associating = true;
    m_web.fetch(PushRequests::lookup(config, phone, m_machineId), this,
                [this, attempt](const WebAnswer& answer) { onLookup(answer, attempt); });
}

void PushChannel::onLookup(const WebAnswer& answer, quint64 attempt)
{
    if (attempt != m_attempt)
        return;
    if (!answer.ok()) {
        m_log.add(PushTexts::AssociationNoReply + failureOf(answer));
        m_binding = {};
        return endAssociation();
    }
    PushBinding binding = PushReplies::lookup(answer.text());
    // Bound without an openid counts as unreadable too: there would be nowhere to send to.
    if (binding.code.isEmpty() || (binding.bound() && binding.openId.isEmpty())) {
        m_log.add(PushTexts::AssociationNoReply + PushTexts::UnreadableReply);
        m_binding = {};
        return endAssociation();
    }
    if (!binding.bound()) {
        m_log.add(PushTexts::AssociationFailed + binding.code);
        // The code stays in the binding, so that a reader of binding() can tell a phone that is
        // not bound from a lookup that failed.
        binding.openId.clear();
        m_binding = binding;
        return endAssociation();
    }
    m_binding = binding;
    queryCount(PushConfig::read(m_settings), attempt);
}

void PushChannel::queryCount(const PushConfig& config, quint64 attempt)
{
    if (config.countAddress.isEmpty())
        return endAssociation();
    // The count is an extra: when it fails, the binding stands and sending goes on with the stored
    // count and the configured cap.
    m_web.fetch(PushRequests::count(config, m_machineId), this, [this, attempt](const WebAnswer& answer) {
        if (attempt != m_attempt)
            return;
        if (!answer.ok()) {
            m_log.add(PushTexts::CountFailed + failureOf(answer));
            return endAssociation();
        }
        const std::optional<int> sent = PushReplies::sentToday(answer.text());
        const std::optional<int> limit = PushReplies::serviceDailyLimit(answer.text());
        if (!sent || !limit)
            m_log.add(PushTexts::CountFailed + PushTexts::UnreadableReply);
        // The two numbers are used independently, so a reply with one of them readable still
        // helps. raiseTo() ignores a number below the stored count.
        if (sent)
            m_cap.raiseTo(*sent);
        m_serviceLimit = limit;
        endAssociation();
    });
}

void PushChannel::endAssociation()
{
    m_associating = false;
    // Notices taken in while the lookup ran have no receiver now. Those still in m_gathering meet
    // the same check in sendNext() after their release.
    if (!m_binding.associated())
        m_queue.clear();
    emit associationChanged();
    sendNext();
}

int PushChannel::dailyLimit(const PushConfig& config) const
{
    // The service can lower the configured cap but not raise it: 100 configured and 80 from the
    // service give 80, and 100 with 200 or with no service limit stays 100.
    return std::min(config.dailyCap, m_serviceLimit.value_or(config.dailyCap));
}

// Sending.

void PushChannel::push(const AlarmNotice& notice)
{
    // While an association runs its outcome is open, so notices are taken in and endAssociation()
    // decides about them.
    if (!notice.hasPush() || (!m_associating && !m_binding.associated()))
        return;
    if (m_gathering.size() >= MaxGathered)
        return holdBack(notice.alarms);
    m_gathering.append(notice);
    if (!m_gatherTimer) {
        m_gatherTimer = new QTimer(this);
        m_gatherTimer->setSingleShot(true);
        connect(m_gatherTimer, &QTimer::timeout, this, &PushChannel::releaseGathered);
    }
    // A running timer is not restarted: the time counts from the first notice, and a steady stream
    // of alarms cannot put the release off.
    if (!m_gatherTimer->isActive())
        m_gatherTimer->start(m_gatherMs);
}

void PushChannel::releaseGathered()
{
    // Has to come before the shares are read, or the first release after midnight would be
    // measured against yesterday's use.
    rollDay();
    const PushConfig config = PushConfig::read(m_settings);
    const int limit = dailyLimit(config);
    const int share = config.sourceShare(limit);
    // One message per kind and limit, in the order of their first notice.
    QList<QList<AlarmNotice>> groups;
    QHash<QString, qsizetype> groupOf;
    // The exchange empties m_gathering before the loop, and groupOf maps each key to its index in
    // groups. Notices of kinds 1, 2, 1 with the same limit text give two groups, the first with
    // two notices.
    for (AlarmNotice& notice : std::exchange(m_gathering, {})) {
        const QString key = QString::number(int(notice.kind)) + u'|' + notice.limit;
        const auto it = groupOf.constFind(key);
        if (it == groupOf.cend()) {
            groupOf.insert(key, groups.size());
            groups.append(QList<AlarmNotice>{std::move(notice)});
        } else {
            groups[*it].append(std::move(notice));
        }
    }
    for (const QList<AlarmNotice>& group : std::as_const(groups)) {
        QList<AlarmNotice> going;
        for (const AlarmNotice& notice : group) {
            // A notice is held back when each of its sources has used its share; one source with
            // messages left lets it through. The isEmpty() check is needed because all_of is true
            // for an empty list, which would hold back notices without a source.
            const bool overShare =
                !notice.sources.isEmpty() &&
                std::all_of(notice.sources.cbegin(), notice.sources.cend(),
                            [&](const QString& source) { return m_sourceSent.value(source) >= share; });
            if (!overShare) {
                going.append(notice);
                continue;
            }
            holdBack(notice.alarms);
            for (const QString& source : notice.sources) {
                if (!m_sourceTold.contains(source)) {
                    m_sourceTold.insert(source);
                    m_log.add(PushTexts::SourceShareReached.arg(source).arg(share));
                }
            }
        }
        if (going.isEmpty())
            continue;
        // Merged after the share check, so the message names the rigs of the notices that passed
        // and not those held back.
        const AlarmNotice message = AlarmNotices::gathered(going);
        // More than a day's messages waiting: the rest could not go today anyway.
        if (qsizetype(m_queue.size()) > limit) {
            holdBack(message.alarms);
            continue;
        }
        // The share is used up when the message is queued, whether or not it is delivered later. A
        // source counts once for each merged message it is listed in, however many of its notices
        // went into it.
        for (const QString& source : message.sources)
            ++m_sourceSent[source];
        m_queue.push_back(Job{message, {}, false, false});
    }
    sendNext();
}

void PushChannel::rollDay()
{
    // Called for its effect, since date() alone does not move on. Taking the day from the cap
    // keeps both budgets on one day, also when the clock was set back.
    m_cap.count(); // moves the cap to today
    if (m_budgetDay == m_cap.date())
        return;
    m_budgetDay = m_cap.date();
    m_sourceSent.clear();
    m_sourceTold.clear();
    m_heldBack = 0;
}

void PushChannel::holdBack(int alarms)
{
    rollDay();
    m_heldBack += alarms;
}

int PushChannel::heldBack()
{
    // Without this, a call after midnight with no alarm since would still give yesterday's number.
    rollDay();
    return m_heldBack;
}

QString PushChannel::summaryText(int limit)
{
    return PushTexts::CapReached.arg(limit) + PushTexts::HeldBack.arg(heldBack());
}

void PushChannel::sendNext()
{
    // Goes round again only for notices that the cap holds back; a job that is sent sets m_busy
    // and ends the loop until finishCurrent().
    while (!m_busy && !m_associating && !m_queue.empty()) {
        if (!m_binding.associated()) {
            m_queue.clear();
            return;
        }
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        if (!job.summary) {
            // Read for each job, as the cap and the count may have changed while it waited. With a
            // limit of 10, notices go while sent is 0 to 8, which makes nine messages, and the
            // tenth is the summary. With a limit of 1 the summary is the only message.
            const int limit = dailyLimit(PushConfig::read(m_settings));
            const int sent = m_cap.count();
            // The last of the day's messages is kept for the summary.
            if (sent >= limit - 1) {
                holdBack(job.notice.alarms);
                // Told once a day, also when the cap was lowered below today's count.
                if (!m_cap.capTold())
                    tellCapReached(limit);
                continue;
            }
        }
        m_current = std::move(job);
        m_busy = true;
        withToken();
    }
}

void PushChannel::tellCapReached(int limit)
{
    const QString text = PushTexts::CapReached.arg(limit);
    m_log.add(text);
    // The day's last message, once a day. It goes after the notices waiting
    // now, so that the number it names counts them too.
    m_cap.markCapTold();
    // The summary flag lets this job past the cap check in sendNext() and into the place kept for
    // it.
    m_queue.push_back(Job{{}, {}, false, true});
}

void PushChannel::withToken()
{
    // One token serves many messages; a new one is fetched when there is none or its time is up.
    if (!m_token.isEmpty() && m_clock.now() < m_tokenUntil)
        return sendCurrent();
    m_token.clear();
    m_web.fetch(PushRequests::token(PushConfig::read(m_settings), m_machineId), this,
                [this](const WebAnswer& answer) { onToken(answer); });
}

void PushChannel::onToken(const WebAnswer& answer)
{
    if (!answer.ok())
        return failWaiting(failureOf(answer));
    const QString token = PushReplies::accessToken(answer.text());
    if (token.isEmpty()) {
        // WeChat refuses with its errcode (40013: a wrong appid, 40164: an address not allowed).
        const QString code = PushReplies::errCode(answer.text());
        if (!code.isEmpty() && code != u"0"_s)
            return failWaiting({}, shown(code));
        return failWaiting(PushTexts::UnreadableReply);
    }
    m_token = token;
    const int seconds = PushReplies::expiresIn(answer.text()).value_or(DefaultTokenSeconds);
    // 7200 seconds give 6900 of use. A lifetime under the margin gives 0: the token still carries
    // the current message, because sendCurrent() follows directly, and the next message fetches
    // its own.
    m_tokenUntil = m_clock.now().addSecs(std::max(0, seconds - TokenMarginSeconds));
    sendCurrent();
}

void PushChannel::sendCurrent()
{
    const PushConfig config = PushConfig::read(m_settings);
    // The text is made at the summary's turn, so that it includes alarms held back while it
    // waited. On a retry one of the two texts is already filled in and is sent again unchanged.
    if (m_current.summary && m_current.capText.isEmpty() && m_current.notice.first.isEmpty()) {
        // A customer-service text where the service has one, else a template message.
        const QString text = summaryText(dailyLimit(config));
        if (!config.customerAddress.isEmpty()) {
            m_current.capText = text;
        } else {
            AlarmNotice& n = m_current.notice;
            n.time = m_clock.now();
            n.first = PushTexts::SummaryFirst;
            n.content = text;
            n.remark = PushTexts::SummaryRemark;
        }
    }
    const bool cap = !m_current.capText.isEmpty();
    const QByteArray json =
        cap ? PushRequests::customerMessage(m_binding.openId, m_current.capText, config.customerAccount)
            : PushRequests::templateMessage(m_binding.openId, config.templateId, m_current.notice);
    const QString address = cap ? config.customerAddress : config.templateAddress;
    // onSent() may clear m_token before it logs the reply, and redacted() must still know the
    // token this request carried.
    m_sentToken = m_token;
    m_web.fetch(PushRequests::message(address, m_token, json), this,
                [this](const WebAnswer& answer) { onSent(answer); });
}

void PushChannel::onSent(const WebAnswer& answer)
{
    if (!answer.ok()) {
        m_log.add(PushTexts::SendFailed + failureOf(answer));
        return finishCurrent();
    }
    const QString code = PushReplies::errCode(answer.text());
    if (code == u"0"_s) {
        // The cap message has its line already; only its failure is news.
        if (!m_current.summary)
            m_log.add(PushTexts::Sent);
        // Counted on acceptance, so a refused message uses none of the day's cap. The summary
        // counts as well.
        m_cap.add();
        return finishCurrent();
    }
    if (isTokenError(code)) {
        // A new token once, and the message once more; then it has failed.
        m_token.clear();
        if (!m_current.retried) {
            // m_current is kept and m_busy stays set, so the same message goes again before
            // anything in the queue.
            m_current.retried = true;
            return withToken();
        }
    }
    m_log.add(PushTexts::SendFailed + (code.isEmpty() ? PushTexts::UnreadableReply : shown(code)));
    finishCurrent();
}

void PushChannel::finishCurrent()
{
    m_busy = false;
    m_current = {};
    sendNext();
}

// The log line has to come before the queue is cleared, because waiting() counts the queue, the
// current message and the notices still gathering.
void PushChannel::failWaiting(const QString& reason, const QString& errCode)
{
    // Everything waiting waited for this token: one line for all of them.
    m_log.add(errCode.isEmpty() ? PushTexts::TokenFailed.arg(waiting()) + reason
                                : PushTexts::TokenRefused.arg(QString::number(waiting()), errCode));
    m_queue.clear();
    finishCurrent();
}

QString PushChannel::redacted(const QString& serviceText) const
{
    QString text = serviceText;
    // Both tokens are listed because they differ once a token was dropped or renewed.
    for (const QString& secret :
         {m_token, m_sentToken, m_binding.openId, PushConfig::read(m_settings).accessKey}) {
        // An empty search text matches at every position, and replace() would put stars between
        // all the characters.
        if (!secret.isEmpty())
            text.replace(secret, u"***"_s);
    }
    return printableLine(text);
}

QString PushChannel::shown(const QString& serviceText) const
{
    // Redacted before it is cut: a secret cut in half at the limit would no longer match and its
    // first part would reach the log.
    const QString text = redacted(serviceText);
    return text.size() > MaxShownChars ? text.left(MaxShownChars) + u'…' : text;
}

QString PushChannel::failureOf(const WebAnswer& answer) const
{
    // The detail can quote the service or the request, so it is redacted before it goes to the log
    // file; the caller gets the error text for its own line.
    if (!answer.detail.isEmpty())
        m_log.note(redacted(answer.detail));
    return answer.errorText();
}
