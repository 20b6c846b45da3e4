/*
 * Carries out one operator command on a set of rigs and reports the outcome. A command is
 * described as data: how to encode it for a rig, an optional guard that refuses rigs, and the
 * words for messages and log. The batch narrows the targets to existing rigs, applies the guard,
 * sends to those left and closes with one summary. Rigs are passed along as keys and looked up
 * again after a message may have been shown, because records can disappear in the meantime.
 */
#include "riglink/commandbatch.h"

#include "base/prompter.h"
#include "base/runlog.h"
#include "riglink/commandtexts.h"

#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Commands without payload are the same bytes for every rig: build them once.
std::function<QByteArray(const RigRecord&)> fixedBytes(int code)
{
    // The encoding happens here, once, when the spec is made; the returned function ignores the
    // rig and hands out the stored bytes.
    return [bytes = encodeCommand(code)](const RigRecord&) {
        return bytes;
    };
}

bool alreadyMining(const RigRecord& rig)
{
    // A starting rig is about to mine: a second start would only restart it.
    return rig.state == RigState::Mining || rig.state == RigState::Starting;
}

bool alreadyStopped(const RigRecord& rig)
{
    return rig.state == RigState::Stopped;
}

// Guards the miner restart. A rig that is still starting passes, as does one that is mining.
bool notRunningMiner(const RigRecord& rig)
{
    return rig.state == RigState::Stopped || rig.state == RigState::WaitingStart;
}

// After a machine restart the rig mines again only when its agent starts at
// boot and starts mining by itself; a configuration never received counts as
// not set.
bool wouldStayIdleAfterReboot(const RigRecord& rig)
{
    // One switch being off is enough: with startup on but Autoopen off, the agent would come back
    // and the rig would still stay idle.
    return !switchIsOn(rig.config.startup) || !switchIsOn(rig.config.Autoopen);
}

// Either sign counts. A handle of 0 means there is no connection to send to, even if the record
// still says online.
bool isOffline(const RigRecord& rig)
{
    return !rig.online || rig.handle == 0;
}

} // namespace

// The spec for each command. Words left out stay empty, and run() gives that a meaning: no
// refusedSuffix means refused rigs are not logged one by one, and an empty summary means no
// closing message.
CommandSpec commandSpec(RigCommandKind command)
{
    using namespace CommandTexts;
    // The enumerator's value is itself the code put on the wire, so renumbering RigCommandKind
    // would change what the rigs receive.
    const int code = int(command);
    switch (command) {
    case RigCommandKind::StartMining:
        return {fixedBytes(code),
                alreadyMining,
                {.title = TitleStartMining,
                 .refusal = StartRefused,
                 .okSuffix = StartOk,
                 .failedSuffix = StartFailed,
                 .summaryOk = StartSummaryOk,
                 .summaryFailed = StartSummaryFailed}};
    case RigCommandKind::StopMining:
        return {fixedBytes(code),
                alreadyStopped,
                {.title = TitleStopMining,
                 .refusal = StopRefused,
                 .okSuffix = StopOk,
                 .failedSuffix = StopFailed,
                 .summaryOk = StopSummaryOk,
                 .summaryFailed = StopSummaryFailed}};
    case RigCommandKind::RestartMiner:
        return {fixedBytes(code),
                notRunningMiner,
                {.title = TitleRestartMiner,
                 .refusal = RestartMinerRefused,
                 .prefix = RestartMinerPrefix,
                 .okSuffix = RestartMinerOk,
                 .failedSuffix = RestartMinerFailed,
                 .summaryOk = RestartMinerSummaryOk,
                 .summaryFailed = RestartMinerSummaryFailed}};
    case RigCommandKind::RestartRig:
        // The only command with a refusedSuffix: each rig left out of a machine restart also gets
        // its own line in the run log.
        return {fixedBytes(code),
                wouldStayIdleAfterReboot,
                {.title = TitleRestartRig,
                 .refusal = RestartRigRefused,
                 .refusedSuffix = RestartRigRefusedRig,
                 .okSuffix = RestartRigOk,
                 .failedSuffix = RestartRigFailed,
                 .summaryOk = RestartRigSummaryOk,
                 .summaryFailed = RestartRigSummaryFailed}};
    // The empty braces stand for no guard, so run() skips the refusal step and each existing rig
    // is tried.
    case RigCommandKind::GetConfig:
        return {fixedBytes(code),
                {},
                {.title = TitleGetConfig,
                 .okSuffix = GetConfigOk,
                 .failedSuffix = GetConfigFailed,
                 .summaryOk = GetConfigSummaryOk,
                 .summaryFailed = GetConfigSummaryFailed}};
    case RigCommandKind::SendConfig:
        // Encoded per rig and only at sending time, so it carries the configuration the record
        // holds at that moment. If the record cannot be encoded, the bytes are empty, which run()
        // counts as a failed send.
        return {[code](const RigRecord& rig) {
                    return encodeCommandWithRecord(code, rig.currentConfig().items()).value_or(QByteArray());
                },
                {},
                {.title = TitleSendConfig,
                 .prefix = SendConfigPrefix,
                 .okSuffix = SendConfigOk,
                 .failedSuffix = SendConfigFailed,
                 .summaryOk = SendConfigSummaryOk,
                 .summaryFailed = SendConfigSummaryFailed}};
    case RigCommandKind::ToTray:
        return {fixedBytes(code),
                {},
                {.title = TitleToTray,
                 .okSuffix = ToTrayOk,
                 .failedSuffix = ToTrayFailed,
                 .summaryOk = ToTraySummaryOk,
                 .summaryFailed = ToTraySummaryFailed}};
    }
    // Reached only with a value outside the enumerators above.
    return {};
}

CommandBatch::CommandBatch(Lookup lookup, Sink sink, RunLog& log, Prompter& prompter)
    : m_lookup(std::move(lookup)), m_sink(std::move(sink)), m_log(log), m_prompter(prompter)
{}

BatchResult CommandBatch::run(RigCommandKind command, const QList<RigKey>& targets)
{
    return run(commandSpec(command), targets);
}

// Each existing target ends up in refused, sent or failed, except a rig that disappears during the
// run, which is in none of them. The lookup returns null for a rig that no longer exists.
BatchResult CommandBatch::run(const CommandSpec& spec, const QList<RigKey>& targets)
{
    const CommandWords& words = spec.words;
    BatchResult result;

    // 1. The rigs that still exist, each once, in the operator's order.
    QList<RigKey> rigs;
    rigs.reserve(targets.size());
    QSet<RigKey> seen;
    seen.reserve(targets.size());
    // Keeps the first occurrence of a key: targets 5, 3, 5 become 5, 3. Unknown keys are
    // remembered too, so a repeated one is looked up once.
    for (RigKey key : targets) {
        if (!seen.contains(key) && m_lookup(key))
            rigs.append(key);
        seen.insert(key);
    }
    // Also the outcome when rigs were ticked but none of them exists any more.
    if (rigs.isEmpty()) {
        result.nothingToDo = true;
        m_prompter.warn(words.title, CommandTexts::NothingTicked);
        return result;
    }

    // 2. The guard: refused rigs are named once and left out.
    if (spec.refuses) {
        QList<RigKey> kept;
        kept.reserve(rigs.size());
        QStringList refusedNames;
        for (RigKey key : std::as_const(rigs)) {
            // Dereferenced without a check because the step above has just found this key and no
            // message has been shown since.
            const RigRecord& rig = *m_lookup(key);
            if (spec.refuses(rig)) {
                result.refused.append(key);
                // The name is copied now, since the record may be gone once the warning below has
                // been shown.
                refusedNames.append(rig.displayName());
            } else {
                kept.append(key);
            }
        }
        // One warning lists the refused rigs together, before anything is sent. Without a refusal
        // text the names stand alone.
        if (!refusedNames.isEmpty()) {
            const QString names = refusedNames.join(CommandTexts::NameSeparator);
            m_prompter.warn(words.title, words.refusal.isEmpty() ? names : words.refusal + u'\n' + names);
            if (!words.refusedSuffix.isEmpty()) {
                for (const QString& name : std::as_const(refusedNames))
                    m_log.add(name + words.refusedSuffix);
            }
        }
        // When the guard refused every rig, the run ends here: the observer is not called and no
        // summary follows the warning.
        rigs = std::move(kept);
        if (rigs.isEmpty())
            return result;
    }

    // 3. Send, one run-log entry per rig; a failed rig never stops the rest.
    // Records are looked up afresh: a message shown above may have let the
    // registry move on, and a rig deleted meanwhile is simply gone.
    for (RigKey key : std::as_const(rigs)) {
        const RigRecord* rig = m_lookup(key);
        if (!rig)
            continue;
        bool took = false;
        // An offline rig is not skipped silently: took stays false, so it is listed and logged as
        // failed.
        if (!isOffline(*rig)) {
            const QByteArray bytes = spec.encode(*rig);
            // Empty bytes mean the command could not be encoded; the sink is then not called.
            // Otherwise its return value decides between sent and failed.
            took = !bytes.isEmpty() && m_sink(rig->handle, bytes);
        }
        (took ? result.sent : result.failed).append(key);
        m_log.add(words.prefix + rig->displayName() + (took ? words.okSuffix : words.failedSuffix));
    }

    // 4. One summary for the whole batch (none when every rig vanished meanwhile).
    if (result.sent.isEmpty() && result.failed.isEmpty())
        return result;
    // Told before the summary is shown, so it does not wait for the operator to deal with the
    // message.
    if (m_observer)
        m_observer(words, result);
    // One failed rig is enough for the failure summary: nine sent and one failed gives a warning.
    // Refused rigs do not count here, so three sent and two refused still ends with the success
    // message.
    const bool ok = result.failed.isEmpty();
    const QString& summary = ok ? words.summaryOk : words.summaryFailed;
    if (!summary.isEmpty()) {
        m_log.add(summary);
        if (ok)
            m_prompter.inform(words.title, summary);
        else
            m_prompter.warn(words.title, summary);
    }
    return result;
}
