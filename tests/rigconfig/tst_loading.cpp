/*
 * Drives loading and sending against a fixture farm whose rigs answer, refuse or drop off only
 * when a test says so, which fixes the order of events. Loading asks the reachable rigs, settles
 * each one as loaded or failed, and reports the totals once none is open. Sending checks the
 * loaded rows first, then asks the user, and only then hands records to the command batch.
 * Outcomes are read from the fixture's sent list, signal spies, the model and the run log.
 */
#include "tst_loading.h"

#include "base/runlog.h"
#include "farmfixture.h"
#include "rigconfig/configloader.h"
#include "rigconfig/configsend.h"
#include "rigconfig/rigsettingsmodel.h"
#include "riglink/commandbatch.h"
#include "support/recordingprompter.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString EthWallet = u"0x"_s + QString(40, u'b');

// The order of the keys becomes the order of the model's rows. The list holds pointers into the
// registry, not copies.
QList<const RigRecord*> records(const RigRegistry& registry, const QList<RigKey>& keys)
{
    QList<const RigRecord*> out;
    for (RigKey key : keys)
        out << registry.find(key);
    return out;
}

QStringList texts(const RunLog& log)
{
    QStringList out;
    for (const RunLogEntry& e : log.entries())
        out << e.text;
    return out;
}

} // namespace

// Of five rigs, 1 and 5 answer, 2 is offline beforehand, 3 takes no data and 4 drops off while its
// answer is awaited.
void ConfigLoadingTest::loadsAnswersFailsTheRest()
{
    FarmFixture farm;
    RunLog log(farm.clock);
    const QList<RigKey> keys{farm.rig(1, u"a1"_s, u"ETH"_s), farm.rig(2, u"a2"_s, u"ETH"_s),
                             farm.rig(3, u"a3"_s, u"ETH"_s), farm.rig(4, u"a4"_s, u"ETH"_s),
                             farm.rig(5, u"a5"_s, u"ETH"_s)};
    farm.drop(2);       // offline before the window opened
    farm.refusing << 3; // its connection takes nothing
    RigSettingsModel model;
    model.setRigs(records(farm.registry, keys));
    ConfigLoader loader(farm.registry, model, farm.sink(), log);
    // Both spies must exist before load(), because rigs 2 and 3 fail inside that call and their
    // signals would be missed.
    QSignalSpy done(&loader, &ConfigLoader::rigDone);
    QSignalSpy finished(&loader, &ConfigLoader::finished);

    loader.load();
    // Asked at once: the three reachable rigs; the two others failed already.
    QCOMPARE(farm.sent.size(), 3);
    QCOMPARE(farm.sent[0].second, QByteArray("<SD:3>\n"));
    // The count grows from these 2 to 3 with the answer of rig 1, to 4 when rig 4 drops, and to 5
    // with the answer of rig 5.
    QCOMPARE(done.size(), 2);
    QVERIFY(loader.isLoading());

    farm.answer(1, u"%wallet:"_s + EthWallet + u"!%mpool:星火广东!"_s);
    QCOMPARE(model.row(keys[0])->edited.wallet, EthWallet);
    QVERIFY(model.row(keys[0])->loaded);
    farm.drop(4); // goes offline while asked: failed at once
    QCOMPARE(done.size(), 4);
    // Wallet "x" would fail the check before sending, but loading does not judge values and counts
    // this rig as loaded.
    farm.answer(5, u"%wallet:x!"_s);

    QCOMPARE(finished.size(), 1);
    // Five rigs in all, two loaded, three failed.
    QCOMPARE(finished[0], (QList<QVariant>{5, 2, 3}));
    QCOMPARE(done.last().at(2).toInt(), 5);
    QVERIFY(!loader.isLoading());
    QCOMPARE(model.loadedKeys(), (QList<RigKey>{keys[0], keys[4]}));
    const QStringList entries = texts(log);
    QVERIFY(entries.contains(u"a1，获取配置成功"_s));
    QVERIFY(entries.contains(u"a2，获取配置失败"_s));
    QVERIFY(entries.contains(u"a4，获取配置失败"_s));
    // 2 of 5 is 40 percent.
    QCOMPARE(ConfigLoader::share(2, 5), 40);
}

// Only the first rig is put into the model; the second exists in the registry to send an answer
// nobody asked for.
void ConfigLoadingTest::lateAndUnaskedAnswers()
{
    FarmFixture farm;
    RunLog log(farm.clock);
    const RigKey slow = farm.rig(1, u"slow"_s, u"ETH"_s);
    const RigKey other = farm.rig(2, u"other"_s, u"ETH"_s);
    RigSettingsModel model;
    model.setRigs(records(farm.registry, {slow}));
    ConfigLoader loader(farm.registry, model, farm.sink(), log);
    // Short, so that the loader gives up well within the 5000 ms that wait() allows.
    loader.setTimeout(50);
    QSignalSpy finished(&loader, &ConfigLoader::finished);
    loader.load();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished[0], (QList<QVariant>{1, 0, 1}));

    // The answer after the timeout changes nothing in the window; the run log says why.
    farm.answer(1, u"%wallet:late!"_s);
    QVERIFY(!model.row(slow)->loaded);
    QCOMPARE(texts(log).last(), u"矿机配置在等待时间之后才到达，未载入设置窗口：slow"_s);
    // A rig that was never asked is no row of this window.
    farm.answer(2, u"%wallet:unasked!"_s);
    QCOMPARE(model.row(other), nullptr);
    QCOMPARE(model.rowCount(), 1);
}

// Three runs over the same model and batch: faulty input, a declined question, then a confirmed
// one. Each run relies on the state the one before left behind.
void ConfigLoadingTest::sendChecksThenAsks()
{
    FarmFixture farm;
    RunLog log(farm.clock);
    RecordingPrompter prompter;
    const QList<RigKey> keys{farm.rig(1, u"s1"_s, u"ETH"_s), farm.rig(2, u"s2"_s, u"ETH"_s),
                             farm.rig(3, u"s3"_s, u"ETH"_s)};
    // One fault of each kind: a bad wallet here and a pool without a port on the second rig. The
    // third never answers, so its row stays unloaded.
    farm.answer(1, u"%wallet:0x1!%mpool:星火广东!"_s);
    farm.answer(2, u"%wallet:"_s + EthWallet + u"!%mpool:pool.example!"_s);
    RigSettingsModel model;
    model.setRigs(records(farm.registry, keys));
    model.load(*farm.registry.find(keys[0]));
    model.load(*farm.registry.find(keys[1]));
    // The lookup holds the farm by reference, so the farm has to outlive the batch.
    CommandBatch batch([&farm](RigKey key) { return farm.registry.find(key); }, farm.sink(), log, prompter);

    // Wrong inputs: counted, shown per row, nothing sent and nothing asked.
    ConfigSend::run(model, batch, prompter);
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages()[0].title, u"设置信息有误"_s);
    QCOMPARE(prompter.messages()[0].text, u"设置的钱包中有：1个输入有误，查看状态信息，确认错误\n"
                                          u"设置的自定义矿池中有：1个输入有误，查看状态信息，确认错误"_s);
    QCOMPARE(model.row(keys[0])->status, u"ETH、ETC或者ETP钱包错误"_s);
    QCOMPARE(model.row(keys[1])->status, u"钱包效验成功，自定义矿池设置错误"_s);
    QVERIFY(farm.sent.isEmpty());

    // Mended, and declined: still nothing goes out.
    QVERIFY(model.setCell(keys[0], SettingsColumn::Wallet, EthWallet));
    // Dual mining is switched on first, since the dual pool and wallet cells open for editing only
    // with it.
    QVERIFY(model.setCell(keys[0], SettingsColumn::Dual, u"开启"_s));
    QVERIFY(model.setCell(keys[0], SettingsColumn::DualPool, u"PASC-cc矿池"_s));
    QVERIFY(model.setCell(keys[0], SettingsColumn::DualWallet, u"farm01"_s));
    QVERIFY(model.setCell(keys[1], SettingsColumn::EthPool, u"pool.example:4444"_s));
    prompter.clear();
    // Covers one question only. The last run queues nothing and still goes ahead, so it relies on
    // the prompter agreeing by default.
    prompter.queueAnswer(false);
    ConfigSend::run(model, batch, prompter);
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages()[0].title, u"修改确认"_s);
    QCOMPARE(prompter.messages()[0].text, u"修改矿机设置会自动重启挖矿程序，确认修改"_s);
    QVERIFY(farm.sent.isEmpty());

    // Confirmed: the two loaded rigs get their edited records; the third,
    // whose configuration never came, is left alone.
    ConfigSend::run(model, batch, prompter);
    QCOMPARE(farm.sent.size(), 2);
    QCOMPARE(farm.sent[0].first, ConnectionId(1));
    // No weight was reported or typed, yet 30 goes out as the default. The coin PASC comes with
    // the chosen dual pool, and mnode is empty because the main pool is a listed one.
    QCOMPARE(farm.sent[0].second,
             "<SD:6>{%miner:s1!%wallet:" + EthWallet.toUtf8() +
                 "!%mpool:星火广东!%mnode:!%ddig:1!%weight:30!%dcoin:PASC!%dpool:PASC-cc矿池!"
                 "%dwallet:farm01!%tspeed:!%Strength:!%startup:!%Autoopen:!%senior:!%minspeed:!}\n");
    // An own pool is sent twice, as mpool and as mnode.
    QVERIFY(farm.sent[1].second.contains("%mpool:pool.example:4444!%mnode:pool.example:4444!"));
    // A successful send also makes the sent values the row's new baseline.
    QVERIFY(!model.row(keys[0])->isEdited());
    QVERIFY(texts(log).contains(u"向矿工：s1，发送配置成功"_s));
    QCOMPARE(texts(log).last(), u"设置发送成功"_s);
}
