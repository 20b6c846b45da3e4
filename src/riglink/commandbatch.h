#pragma once

#include "riglink/linkserver.h"
#include "riglink/protocol.h"
#include "riglink/rigrecord.h"
#include "riglink/rigregistry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class Prompter;
class RunLog;

// The commands that run as a plain batch; each value is its wire code.
enum class RigCommandKind {
    RestartMiner = RigCommand::RestartMiner, // <SD:1>
    RestartRig = RigCommand::RestartRig,     // <SD:2>
    GetConfig = RigCommand::GetConfig,       // <SD:3>
    StartMining = RigCommand::StartMining,   // <SD:4>
    StopMining = RigCommand::StopMining,     // <SD:5>
    SendConfig = RigCommand::SetConfig,      // <SD:6>{record}
    ToTray = RigCommand::ToTray,             // <SD:8>
};

// The words of one operation. A per-rig text is prefix + miner name + suffix.
struct CommandWords {
    QString title{};         // title of the operation's messages
    QString refusal{};       // shown once, followed by the names of the refused rigs
    QString refusedSuffix{}; // when set, a run-log entry name + this for each refused rig
    QString prefix{};        // in front of the name in both per-rig texts
    QString okSuffix{};      // the connection took the command
    QString failedSuffix{};  // the rig is offline or its connection did not take it
    QString summaryOk{};     // empty: no summary when every rig took it
    QString summaryFailed{}; // empty: no summary when a rig failed
};

// One operation: what goes on the wire to a rig, which rigs are refused
// beforehand, and its words. A new command (coin switch, update) is one more
// of these; the batch itself does not change.
struct CommandSpec {
    // The bytes for one rig: tag, payload if any, line end. Empty when the
    // rig's payload cannot travel: that rig fails without anything sent.
    std::function<QByteArray(const RigRecord&)> encode;
    // True for a rig that must not get the command. Empty: nobody is refused.
    std::function<bool(const RigRecord&)> refuses;
    CommandWords words;
};

// The built-in operation of a command. SendConfig sends the configuration
// fields the rig's record holds and refuses nobody: the configuration checks
// plug in by setting `refuses` and `words.refusal` on a copy, and a window
// that sends edited values sets `encode`.
CommandSpec commandSpec(RigCommandKind command);

// What a batch did with each target, in target order.
struct BatchResult {
    QList<RigKey> refused;    // left out by the guard
    QList<RigKey> sent;       // the connection took the command
    QList<RigKey> failed;     // offline, or the connection did not take it
    bool nothingToDo = false; // no known rig among the targets

    // A batch counts as failed when any rig that was not refused failed.
    bool succeeded() const { return !nothingToDo && failed.isEmpty() && !sent.isEmpty(); }
};

// Runs one operation over a list of rigs, in this order:
//   1. targets that the registry does not know are dropped, duplicates sent once;
//      no rig left: CommandTexts::NothingTicked and nothing else;
//   2. the guard; if it refuses any rig, one message names all refused rigs
//      and they are left out;
//   3. each remaining rig: an offline one fails without sending, the others
//      get the bytes through the sink; one run-log entry per rig;
//   4. one summary (message and run-log entry): the failure text when any rig
//      failed, else the success text. A batch whose rigs were all refused
//      has said everything in its refusal and shows no summary.
// Runs to the end at once: the sink answers whether a connection took the
// bytes without waiting for the rig, so nothing here blocks.
class CommandBatch {
public:
    using Lookup = std::function<const RigRecord*(RigKey)>;
    using Sink = std::function<bool(ConnectionId, const QByteArray&)>;

    CommandBatch(Lookup lookup, Sink sink, RunLog& log, Prompter& prompter);
    // Reads the registry and sends over the link.
    CommandBatch(const RigRegistry& registry, LinkServer& link, RunLog& log, Prompter& prompter)
        : CommandBatch([&registry](RigKey key) { return registry.find(key); },
                       [&link](ConnectionId c, const QByteArray& bytes) { return link.send(c, bytes); }, log,
                       prompter)
    {}

    BatchResult run(RigCommandKind command, const QList<RigKey>& targets);
    BatchResult run(const CommandSpec& spec, const QList<RigKey>& targets);

    // Told once per run that got as far as sending (rigs sent to or failed),
    // with the operation's words; the history keeps what was sent.
    using Observer = std::function<void(const CommandWords& words, const BatchResult& result)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }

private:
    Observer m_observer;
    Lookup m_lookup;
    Sink m_sink;
    RunLog& m_log;
    Prompter& m_prompter;
};
