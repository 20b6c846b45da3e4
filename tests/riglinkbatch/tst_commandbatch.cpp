/*
 * Drives CommandBatch without a network: Farm supplies a lookup into a table of rigs and a send
 * function that records bytes, and the batch reports through a real RunLog and a recording
 * prompter. A test adds rigs, runs one command over their keys, then compares the result lists,
 * the recorded sends, the log entries and the messages. A rig ends up refused by the command's
 * guard, failed because it can't be reached, or sent. Each test or data row builds its own Farm,
 * so keys and logs start afresh.
 */
#include "tst_commandbatch.h"

#include "base/runlog.h"
#include "riglink/commandbatch.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

using Kind = RecordingPrompter::Message::Kind;

namespace {

// Rigs in a plain table, a sink that records what each connection took, and
// connections that are gone although their rig still looks online.
struct Farm {
    // Declaration order matters: the log is built from the clock, and the batch from the log, the
    // prompter and lambdas that use the tables. The lambdas capture this, so a Farm must stay
    // where it was built and not be copied.
    ManualClock clock;
    RunLog log{clock};
    RecordingPrompter prompter;
    QHash<RigKey, RigRecord> rigs;
    QList<QPair<ConnectionId, QByteArray>> sent;
    QSet<ConnectionId> gone;
    // Null tells the batch that the key has no rig. Otherwise the pointer leads into the hash
    // itself and is good only until the table changes, so no rig may be added during a run.
    CommandBatch batch{[this](RigKey key) {
                           const auto it = rigs.constFind(key);
                           return it == rigs.cend() ? nullptr : &*it;
                       },
                       [this](ConnectionId c, const QByteArray& bytes) {
                           // False stands for a connection that is already lost. Nothing is
                           // recorded then, so sent holds just the bytes that were accepted.
                           if (gone.contains(c))
                               return false;
                           sent.append({c, bytes});
                           return true;
                       },
                       log, prompter};

    // Both start-up switches default to on, so a test that isn't about them gets no refusal
    // because of them.
    RigKey add(const QString& miner, RigState state, const QString& startup = u"1"_s,
               const QString& autoopen = u"1"_s)
    {
        RigRecord rig;
        // Numbers follow the order of adding: the first rig gets key 1, handle 101 and IP
        // 10.0.0.1. Counting by table size keeps keys unique only while no rig is taken out. Keys
        // and handles differ, so a test notices if one is used for the other.
        rig.key = RigKey(rigs.size() + 1);
        rig.handle = 100 + rig.key;
        rig.online = true;
        rig.state = state;
        rig.miner = miner;
        rig.IP = u"10.0.0.%1"_s.arg(rig.key);
        rig.config.startup = startup;
        rig.config.Autoopen = autoopen;
        rigs.insert(rig.key, rig);
        return rig.key;
    }
    QStringList logTexts() const
    {
        QStringList out;
        for (const RunLogEntry& e : log.entries())
            out << e.text;
        return out;
    }
    QList<ConnectionId> sentTo() const
    {
        QList<ConnectionId> out;
        for (const auto& s : sent)
            out << s.first;
        return out;
    }
    // Keeps the order of the keys, so comparing with sentTo() checks the order of sending as well
    // as the receivers.
    QList<ConnectionId> handles(const QList<RigKey>& keys) const
    {
        QList<ConnectionId> out;
        for (RigKey k : keys)
            out << rigs.value(k).handle;
        return out;
    }
};

} // namespace

void CommandBatchTest::guards_data()
{
    // A row describes one of two outcomes. A refused row leaves summary and wire empty, because
    // nothing goes out; a sent row leaves refusal empty and gives the rest.
    QTest::addColumn<RigCommandKind>("command");
    QTest::addColumn<RigState>("state");
    QTest::addColumn<QString>("startup");
    QTest::addColumn<QString>("autoopen");
    QTest::addColumn<QString>("refusal"); // empty: the rig is not refused
    QTest::addColumn<QString>("rigText"); // run-log entry for the rig
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QByteArray>("wire"); // the bytes, or how they start when a payload follows

    const QString on = u"1"_s, off = u"0"_s;
    const QString startRefused = u"可能矿机已经在挖矿了，下列矿机请不要重复开始挖矿："_s;
    const QString started = u"矿机A，开始挖矿成功"_s, startSummary = u"启动命令发送成功"_s;
    // A start is refused while the rig is Mining or Starting. Both waiting states let it through,
    // just like Stopped.
    QTest::newRow("start/mining") << RigCommandKind::StartMining << RigState::Mining << on << on
                                  << startRefused << QString() << QString() << QByteArray();
    QTest::newRow("start/starting") << RigCommandKind::StartMining << RigState::Starting << on << on
                                    << startRefused << QString() << QString() << QByteArray();
    QTest::newRow("start/stopped") << RigCommandKind::StartMining << RigState::Stopped << on << on
                                   << QString() << started << startSummary << QByteArray("<SD:4>\n");
    QTest::newRow("start/waiting start") << RigCommandKind::StartMining << RigState::WaitingStart << on << on
                                         << QString() << started << startSummary << QByteArray("<SD:4>\n");
    QTest::newRow("start/waiting data") << RigCommandKind::StartMining << RigState::WaitingData << on << on
                                        << QString() << started << startSummary << QByteArray("<SD:4>\n");

    const QString stopped = u"矿机A，停止挖矿成功"_s, stopSummary = u"停止命令发送成功"_s;
    QTest::newRow("stop/stopped") << RigCommandKind::StopMining << RigState::Stopped << on << on
                                  << u"可能矿机已经在挖矿了，下列矿机请不要重复停止："_s << QString()
                                  << QString() << QByteArray();
    QTest::newRow("stop/mining") << RigCommandKind::StopMining << RigState::Mining << on << on << QString()
                                 << stopped << stopSummary << QByteArray("<SD:5>\n");
    QTest::newRow("stop/waiting start") << RigCommandKind::StopMining << RigState::WaitingStart << on << on
                                        << QString() << stopped << stopSummary << QByteArray("<SD:5>\n");

    const QString minerRefused = u"可能矿机已经在停止或等到启动，下列矿机无法重启程序："_s;
    const QString restarted = u"重启矿工：矿机A，成功"_s, restartSummary = u"重启矿工成功"_s;
    // Restarting the miner needs one that runs or is starting, so WaitingStart is refused here
    // although a start and a stop both accept it.
    QTest::newRow("restart miner/stopped") << RigCommandKind::RestartMiner << RigState::Stopped << on << on
                                           << minerRefused << QString() << QString() << QByteArray();
    QTest::newRow("restart miner/waiting start")
        << RigCommandKind::RestartMiner << RigState::WaitingStart << on << on << minerRefused << QString()
        << QString() << QByteArray();
    QTest::newRow("restart miner/mining")
        << RigCommandKind::RestartMiner << RigState::Mining << on << on << QString() << restarted
        << restartSummary << QByteArray("<SD:1>\n");
    QTest::newRow("restart miner/starting")
        << RigCommandKind::RestartMiner << RigState::Starting << on << on << QString() << restarted
        << restartSummary << QByteArray("<SD:1>\n");

    // The rig's state does not matter here, only its start-up switches.
    const QString rigRefused = u"未设置开机启动，启动10s后运行，重启失败"_s;
    // Unlike the other refusals in this table, this one also leaves a log entry for the rig, with
    // the name put before the same words.
    const QString rigRefusedEntry = u"矿机A:未设置开机启动，启动10s后运行，重启失败"_s;
    const QString rebooted = u"矿机A，所在的矿机成功"_s, rebootSummary = u"重启矿机成功"_s;
    // Both switches must be on. The rows count 1, 真 and TRUE with spaces around it as on, and 0, 假
    // and an empty value as off; one switch off is enough for a refusal.
    QTest::newRow("restart rig/both on") << RigCommandKind::RestartRig << RigState::Stopped << on << on
                                         << QString() << rebooted << rebootSummary << QByteArray("<SD:2>\n");
    QTest::newRow("restart rig/on as words")
        << RigCommandKind::RestartRig << RigState::Mining << u"真"_s << u" TRUE "_s << QString() << rebooted
        << rebootSummary << QByteArray("<SD:2>\n");
    QTest::newRow("restart rig/Autoopen off") << RigCommandKind::RestartRig << RigState::Mining << on << off
                                              << rigRefused << rigRefusedEntry << QString() << QByteArray();
    QTest::newRow("restart rig/startup off")
        << RigCommandKind::RestartRig << RigState::Mining << u"假"_s << on << rigRefused << rigRefusedEntry
        << QString() << QByteArray();
    QTest::newRow("restart rig/never received")
        << RigCommandKind::RestartRig << RigState::Mining << QString() << QString() << rigRefused
        << rigRefusedEntry << QString() << QByteArray();

    // These three commands go out with both switches off, to a stopped or waiting rig, which shows
    // that the guards above don't apply to them.
    QTest::newRow("get config") << RigCommandKind::GetConfig << RigState::Stopped << off << off << QString()
                                << u"矿机A，获取配置成功"_s << u"重新获取配置命令发送成功"_s
                                << QByteArray("<SD:3>\n");
    QTest::newRow("to tray") << RigCommandKind::ToTray << RigState::WaitingStart << off << off << QString()
                             << u"矿机A，程序最小化托盘成功"_s << u"至托盘命令发送成功"_s
                             << QByteArray("<SD:8>\n");
    QTest::newRow("send config") << RigCommandKind::SendConfig << RigState::Stopped << off << off << QString()
                                 << u"向矿工：矿机A，发送配置成功"_s << u"设置发送成功"_s
                                 << QByteArray("<SD:6>{");
}

void CommandBatchTest::guards()
{
    QFETCH(RigCommandKind, command);
    QFETCH(RigState, state);
    QFETCH(QString, startup);
    QFETCH(QString, autoopen);
    QFETCH(QString, refusal);
    QFETCH(QString, rigText);
    QFETCH(QString, summary);
    QFETCH(QByteArray, wire);

    Farm farm;
    const RigKey rig = farm.add(u"矿机A"_s, state, startup, autoopen);
    const BatchResult result = farm.batch.run(command, {rig});

    // The refusal column picks the branch: a refused rig must cause one warning and no bytes at
    // all.
    if (!refusal.isEmpty()) {
        QVERIFY(farm.sent.isEmpty());
        QCOMPARE(result.refused, QList<RigKey>{rig});
        QCOMPARE(farm.prompter.messages().size(), 1);
        QCOMPARE(farm.prompter.messages().first().kind, Kind::Warn);
        const QString message = farm.prompter.messages().first().text;
        QVERIFY2(message.startsWith(refusal) && message.contains(u"矿机A"), qPrintable(message));
        // No summary after a batch that refused everything.
        QCOMPARE(farm.logTexts(), rigText.isEmpty() ? QStringList() : QStringList{rigText});
        return;
    }

    QCOMPARE(result.sent, QList<RigKey>{rig});
    QVERIFY(result.succeeded());
    QCOMPARE(farm.sent.size(), 1);
    QCOMPARE(farm.sent.first().first, farm.rigs.value(rig).handle);
    const QByteArray bytes = farm.sent.first().second;
    // An expected value ending in a brace is only a prefix. For <SD:6>{ the bytes must start that
    // way, end with a closing brace and newline, and hold no other newline, so the payload stays
    // on one line. Other commands must match byte for byte.
    if (wire.endsWith('{'))
        QVERIFY2(bytes.startsWith(wire) && bytes.endsWith("}\n") && bytes.count('\n') == 1,
                 bytes.constData());
    else
        QCOMPARE(bytes, wire);
    // The rig's entry comes before the summary, and the operator sees the summary's words in a
    // single message.
    QCOMPARE(farm.logTexts(), (QStringList{rigText, summary}));
    QCOMPARE(farm.prompter.messages().size(), 1);
    QCOMPARE(farm.prompter.messages().first().kind, Kind::Inform);
    QCOMPARE(farm.prompter.messages().first().text, summary);
}

void CommandBatchTest::refusedNamedOnceRestSent_data()
{
    // In the mixed row rigs 1 and 3 are refused while 2 and 4 are started, so refused rigs stand
    // both before and between the accepted ones.
    QTest::addColumn<QList<RigState>>("states"); // rigs 矿机1, 矿机2, ... in this order
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("started");

    QTest::newRow("all refused") << QList<RigState>{RigState::Mining, RigState::Starting, RigState::Mining}
                                 << QStringList{u"矿机1"_s, u"矿机2"_s, u"矿机3"_s} << QStringList();
    QTest::newRow("mixed") << QList<RigState>{RigState::Mining, RigState::Stopped, RigState::Mining,
                                              RigState::WaitingStart}
                           << QStringList{u"矿机1"_s, u"矿机3"_s} << QStringList{u"矿机2"_s, u"矿机4"_s};
}

void CommandBatchTest::refusedNamedOnceRestSent()
{
    QFETCH(QList<RigState>, states);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, started);

    Farm farm;
    QList<RigKey> targets;
    QHash<QString, ConnectionId> handleOf;
    for (int i = 0; i < states.size(); ++i) {
        const QString name = u"矿机%1"_s.arg(i + 1);
        targets << farm.add(name, states[i]);
        handleOf.insert(name, farm.rigs.value(targets.last()).handle);
    }
    farm.batch.run(RigCommandKind::StartMining, targets);

    // One refusal message naming every refused rig and no other.
    const QList<RecordingPrompter::Message> messages = farm.prompter.messages();
    QVERIFY(!messages.isEmpty());
    const QString refusal = messages.first().text;
    QVERIFY(refusal.startsWith(u"可能矿机已经在挖矿了，下列矿机请不要重复开始挖矿："));
    // The search is by substring, so rows should stay below ten rigs: 矿机1 would also be found
    // inside 矿机10.
    for (const QString& name : refused)
        QVERIFY2(refusal.contains(name), qPrintable(name));
    for (const QString& name : started)
        QVERIFY2(!refusal.contains(name), qPrintable(name));

    QList<ConnectionId> expected;
    QStringList expectedLog;
    // The started names are listed in target order, which the sends and log entries must follow.
    // For the mixed row that means handles 102 and 104.
    for (const QString& name : started) {
        expected << handleOf.value(name);
        expectedLog << name + u"，开始挖矿成功"_s;
    }
    QCOMPARE(farm.sentTo(), expected);
    if (started.isEmpty()) {
        QCOMPARE(messages.size(), 1); // the refusal says it all: no summary
        QVERIFY(farm.logTexts().isEmpty());
    } else {
        // The refusal comes first and the summary last. The summary still reports success, since a
        // refused rig doesn't count as a failed one.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().text, u"启动命令发送成功"_s);
        QCOMPARE(farm.logTexts(), expectedLog << u"启动命令发送成功"_s);
    }
}

void CommandBatchTest::failedRigsDoNotStopTheBatch()
{
    Farm farm;
    const RigKey a = farm.add(u"矿机A"_s, RigState::Mining);
    const RigKey offline =
        farm.add(QString(), RigState::Disconnected); // never named itself: its IP stands in
    // Changed after add(), which makes every rig online with a handle. This rig was added second,
    // so the log is expected to call it 10.0.0.2.
    farm.rigs[offline].online = false;
    farm.rigs[offline].handle = 0;
    const RigKey dropped = farm.add(u"矿机C"_s, RigState::Mining); // went away after the registry last looked
    // The record stays online with handle 103, so only the send function's false can tell the
    // batch that this rig is lost.
    farm.gone.insert(farm.rigs.value(dropped).handle);
    const RigKey d = farm.add(u"矿机D"_s, RigState::Mining);

    const BatchResult result = farm.batch.run(RigCommandKind::StopMining, {a, offline, dropped, d});

    // The failures at the second and third target must not keep the fourth from its command:
    // handles 101 and 104 take the bytes.
    QCOMPARE(farm.sentTo(), farm.handles({a, d}));
    // Both kinds of failure, known offline and lost while sending, land in the same list in target
    // order.
    QCOMPARE(result.failed, (QList<RigKey>{offline, dropped}));
    QVERIFY(!result.succeeded());
    QCOMPARE(farm.logTexts(),
             (QStringList{u"矿机A，停止挖矿成功"_s, u"10.0.0.2，停止挖矿失败"_s, u"矿机C，停止挖矿失败"_s,
                          u"矿机D，停止挖矿成功"_s, u"停止命令发送失败"_s}));
    // Single failures are told in the log only; the operator gets one warning for the whole batch,
    // even though two rigs were reached.
    QCOMPARE(farm.prompter.messages().size(), 1);
    QCOMPARE(farm.prompter.messages().first().kind, Kind::Warn);
    QCOMPARE(farm.prompter.messages().first().text, u"停止命令发送失败"_s);
}

void CommandBatchTest::targets_data()
{
    // Targets by position among the rigs 矿机1, 矿机2; 0 is a rig deleted meanwhile.
    QTest::addColumn<QList<int>>("targets");
    QTest::addColumn<QList<int>>("receivers");

    QTest::newRow("nothing ticked") << QList<int>{} << QList<int>{};
    // Keys without a rig are dropped silently, so a selection of nothing else must end like an
    // empty one.
    QTest::newRow("only deleted rigs") << QList<int>{0, 0} << QList<int>{};
    // The first mention of a rig sets its place: 2, 1, 2, 0, 1 becomes 2, 1 once the repeats and
    // the deleted rig are gone.
    QTest::newRow("duplicates sent once") << QList<int>{2, 1, 2, 0, 1} << QList<int>{2, 1};
}

void CommandBatchTest::targets()
{
    QFETCH(QList<int>, targets);
    QFETCH(QList<int>, receivers);

    Farm farm;
    // Index 0 holds a key the table never hands out here. Braced initialisers run from left to
    // right, so rig 1 is added first and each position equals its key.
    const QList<RigKey> keys{9999, farm.add(u"矿机1"_s, RigState::Mining),
                             farm.add(u"矿机2"_s, RigState::Mining)};
    QList<RigKey> chosen, expected;
    for (int i : targets)
        chosen << keys[i];
    for (int i : receivers)
        expected << keys[i];

    const BatchResult result = farm.batch.run(RigCommandKind::ToTray, chosen);

    QCOMPARE(result.sent, expected);
    QCOMPARE(farm.sentTo(), farm.handles(expected));
    // With no receiver left, the batch asks the operator to tick rigs and logs nothing, not even a
    // summary.
    if (expected.isEmpty()) {
        QVERIFY(result.nothingToDo);
        QCOMPARE(farm.prompter.texts(), QStringList{u"请先勾选矿机"_s});
        QVERIFY(farm.logTexts().isEmpty());
    } else {
        // One entry per receiver plus the summary: two rigs give three entries, and a repeated
        // target would show up as a fourth.
        QCOMPARE(farm.logTexts().size(), expected.size() + 1);
    }
}

void CommandBatchTest::sendConfigGuardHook()
{
    Farm farm;
    const RigKey good = farm.add(u"矿机A"_s, RigState::Mining);
    farm.rigs[good].config.wallet = u"t1WalletOfA"_s;
    farm.rigs[good].config.mnode = u"stratum+tcp://pool.example:3333"_s;
    const RigKey bad = farm.add(u"矿机B"_s, RigState::Mining);

    // A caller can adjust a command before running it: this local spec gets its own guard and
    // refusal words and goes to the run() overload that takes a spec instead of a kind.
    CommandSpec spec = commandSpec(RigCommandKind::SendConfig);
    // True means refuse. Rig B was given no wallet, so it is held back while A passes.
    spec.refuses = [](const RigRecord& rig) {
        return rig.config.wallet.isEmpty();
    };
    spec.words.refusal = u"钱包设置错误"_s;
    const BatchResult result = farm.batch.run(spec, {good, bad});

    QCOMPARE(result.refused, QList<RigKey>{bad});
    QVERIFY(farm.prompter.texts().first().startsWith(u"钱包设置错误"));
    QVERIFY(farm.prompter.texts().first().contains(u"矿机B"));
    // The record carries the rig's own values, a pool with its port unharmed.
    QCOMPARE(farm.sent.size(), 1);
    const QString bytes = QString::fromUtf8(farm.sent.first().second);
    // In the text a value stands between its name with a colon and an exclamation mark. The pool
    // address has colons of its own, before the slashes and before 3333, and these must arrive
    // unchanged.
    QVERIFY2(bytes.contains(u"%wallet:t1WalletOfA!") &&
                 bytes.contains(u"%mnode:stratum+tcp://pool.example:3333!"),
             qPrintable(bytes));
    // The refused rig leaves no entry here, and the summary speaks of success because the one send
    // that was tried went through.
    QCOMPARE(farm.logTexts(), (QStringList{u"向矿工：矿机A，发送配置成功"_s, u"设置发送成功"_s}));
}
