/*
 * Tests the bulk coin switch in three steps, from the check of the typed input, through the record
 * items built for one card, to the bytes, prompts and log of a whole batch, and then the filling
 * of grid columns line by line. Each _data function supplies rows that the test of the same name
 * fetches. Batch rows run on a new TableFarm and fill rows on a new Grid, so no state passes from
 * one row to the next. The items and batch rows do not go through CoinSwitch::check first, which
 * lets them use short wallets.
 */
#include "tst_coinswitch.h"

#include "tablefarm.h"

#include "base/runlog.h"
#include "rigconfig/coinswitch.h"
#include "rigconfig/configfill.h"
#include "rigconfig/rigsettingsmodel.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"
#include "support/testaddresses.h"

#include <QHash>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// QTest data columns carry their values through Qt's metatype system. The macro has to stand at
// global scope, so it cannot move into the namespace below.
Q_DECLARE_METATYPE(CoinSwitchRequest)
Q_DECLARE_METATYPE(SettingsColumn)

namespace {

// Compared whole, so a change of wording fails. Where an input breaks several rules, the text
// returned also shows which check came first: empty dual fields before the weight, the weight
// before an empty wallet.
const QString DualEmpty = u"批量切换币种双挖钱包和双挖权重不能为空。"_s;
const QString WeightWrong = u"批量切换币种双挖权重必须是1到99的整数。"_s;
const QString WalletEmpty = u"批量切换币种钱包不能为空。"_s;
const QString Unsendable = u"批量切换币种的输入中含有无法发送的字符（! } 或换行）。"_s;
const QString WalletWrong = u"批量切换币种钱包格式错误，请检查钱包地址。"_s;
const QString DualWalletWrong = u"批量切换币种双挖钱包格式错误，请检查双挖钱包或矿池账号。"_s;

// Derives the pool from the coin, ETH giving pool-of-ETH, and sets SC as second coin whether or
// not dual is ticked. Rows that need another pool or second coin overwrite the field afterwards.
CoinSwitchRequest request(const QString& coin, const QString& wallet, bool dual = false,
                          const QString& weight = {}, const QString& dwallet = {})
{
    return {.coin = coin,
            .pool = u"pool-of-"_s + coin,
            .wallet = wallet,
            .dual = dual,
            .dcoin = u"SC"_s,
            .weight = weight,
            .dwallet = dwallet};
}

using Farm = TableFarm;

// One grid of loaded rigs, each named for what makes it match or not.
struct Grid {
    struct Rig {
        QString name, coin, card, ddig, dpool, dcoin;
    };
    std::unique_ptr<RigSettingsModel> model = std::make_unique<RigSettingsModel>();
    QList<RigRecord> records;

    // Rigs named in notLoaded are passed to setRigs but not to load, the state in which a fill
    // must leave them alone.
    explicit Grid(const QList<Rig>& rigs, const QStringList& notLoaded = {})
    {
        for (const Rig& r : rigs) {
            RigRecord record;
            record.key = RigKey(records.size() + 1);
            record.miner = r.name;
            record.coin = r.coin;
            record.card = r.card;
            // The old- values differ from what the tests fill in, so a write shows up as an edit.
            record.config.wallet = u"old-wallet"_s;
            record.config.mpool = u"old-pool"_s;
            record.config.senior = u"old-senior"_s;
            record.config.ddig = r.ddig;
            record.config.dpool = r.dpool;
            record.config.dcoin = r.dcoin;
            record.config.dwallet = u"old-dwallet"_s;
            records.append(record);
        }
        // Pointers are taken in a second pass, once the list has stopped growing: an append can
        // move the records and leave earlier pointers dangling.
        QList<const RigRecord*> pointers;
        for (const RigRecord& record : std::as_const(records))
            pointers.append(&record);
        model->setRigs(pointers);
        for (const RigRecord& record : std::as_const(records))
            if (!notLoaded.contains(record.miner))
                model->load(record);
    }
    // Lists edited rows in the model's row order. fillLines compares the list as it is, so a stray
    // row fails as surely as a missing one.
    QStringList edited() const
    {
        QStringList out;
        for (const SettingsRow& row : model->rows())
            if (row.isEdited())
                out << row.edited.miner;
        return out;
    }
};

// The order counts: expected lists name rigs in this order, and the last test picks entries by
// index, 3 being eth-single, 4 eth-sc and 11 eth-unloaded.
const QList<Grid::Rig> MixedRigs = {
    {u"zec-amd"_s, u"ZEC"_s, u"A"_s, u"0"_s, {}, {}},
    {u"zec-nvidia"_s, u"ZEC"_s, u"N"_s, u"0"_s, {}, {}},
    {u"btg"_s, u"BTG"_s, u"A"_s, u"0"_s, {}, {}},
    {u"eth-single"_s, u"ETH"_s, u"A"_s, u"0"_s, {}, {}},
    {u"eth-sc"_s, u"ETH"_s, u"A"_s, u"1"_s, u"SC-sia矿池"_s, u"SC"_s},
    {u"etc-dcr"_s, u"ETC"_s, u"N"_s, u"1"_s, u"DCR-UU矿池"_s, u"DCR"_s},
    {u"eth-dcr-cc"_s, u"ETH"_s, u"A"_s, u"1"_s, u"DCR-cc矿池"_s, u"DCR"_s},
    {u"etc-lbc-cc"_s, u"ETC"_s, u"A"_s, u"1"_s, u"LBR-cc矿池"_s, u"LBC"_s},
    // A pool the lists do not know: its second coin says which wallet it takes.
    {u"etc-own-sc"_s, u"ETC"_s, u"A"_s, u"1"_s, u"sc.example:3333"_s, u"SC"_s},
    // Dual mining left on from an ETH past: ETP mines alone all the same.
    {u"etp"_s, u"ETP"_s, u"A"_s, u"1"_s, u"SC-sia矿池"_s, u"SC"_s},
    {u"xmr"_s, u"XMR"_s, u"A"_s, u"0"_s, {}, {}},
    {u"eth-unloaded"_s, u"ETH"_s, u"A"_s, u"1"_s, u"SC-sia矿池"_s, u"SC"_s},
};

} // namespace

// An empty expected string means the input is accepted. The ETH and SC wallets come from
// validWallet, so a refusal can be put down to what the row varies.
void CoinSwitchTest::check_data()
{
    QTest::addColumn<CoinSwitchRequest>("input");
    QTest::addColumn<QString>("expected");
    using TestAddresses::validWallet;
    const QString eth = validWallet(u"ETH"_s);
    const QString sc = validWallet(u"SC"_s);

    QTest::newRow("ETH alone") << request(u"ETH"_s, eth) << QString();
    QTest::newRow("ETH dual") << request(u"ETH"_s, eth, true, u"30"_s, sc) << QString();
    // Weights 1 and 99 are the ends of the accepted range; 0 and 100 further down fall just
    // outside it.
    QTest::newRow("ETC dual weight 1") << request(u"ETC"_s, eth, true, u"1"_s, sc) << QString();
    QTest::newRow("ETH dual weight 99") << request(u"ETH"_s, eth, true, u"99"_s, sc) << QString();
    QTest::newRow("ETH dual without dual wallet")
        << request(u"ETH"_s, eth, true, u"30"_s, QString()) << DualEmpty;
    QTest::newRow("ETC dual without weight") << request(u"ETC"_s, eth, true, QString(), sc) << DualEmpty;
    QTest::newRow("dual checked before wallet") << request(u"ETH"_s, QString(), true) << DualEmpty;
    // Both dual fields are filled, so the check gets past the empty test and stops at weight 0
    // before it looks at the empty wallet.
    QTest::newRow("weight checked before wallet")
        << request(u"ETH"_s, QString(), true, u"0"_s, sc) << WeightWrong;
    QTest::newRow("weight 0") << request(u"ETH"_s, eth, true, u"0"_s, sc) << WeightWrong;
    QTest::newRow("weight 100") << request(u"ETC"_s, eth, true, u"100"_s, sc) << WeightWrong;
    QTest::newRow("weight abc") << request(u"ETH"_s, eth, true, u"abc"_s, sc) << WeightWrong;
    QTest::newRow("weight -5") << request(u"ETH"_s, eth, true, u"-5"_s, sc) << WeightWrong;
    QTest::newRow("empty wallet") << request(u"ZEC"_s, QString()) << WalletEmpty;
    QTest::newRow("ETH dual unticked ignores dual inputs") << request(u"ETH"_s, eth) << QString();
    // Only ETH and ETC mine a second coin: a tick left on another coin is ignored.
    for (const QString& coin : {u"ZEC"_s, u"BTG"_s, u"ETP"_s, u"XMR"_s}) {
        // The tick comes without weight or dual wallet, which for ETH would give DualEmpty, so
        // passing shows that the dual fields are not looked at. The next row adds weight 0 and
        // still gets the wallet message.
        QTest::addRow("%s ignores dual", qPrintable(coin))
            << request(coin, validWallet(coin), true) << QString();
        QTest::addRow("%s empty wallet", qPrintable(coin))
            << request(coin, QString(), true, u"0"_s) << WalletEmpty;
    }
    // On the wire an exclamation mark ends a field, as in %coin:XMR!, while } and a line break
    // close the record. A value holding one of them would be cut short.
    QTest::newRow("wallet with !") << request(u"ZEC"_s, u"t1!x"_s) << Unsendable;
    QTest::newRow("dual wallet with line break")
        << request(u"ETH"_s, eth, true, u"30"_s, u"a\nb"_s) << Unsendable;
    // For XMR the dual wallet goes out empty, so the brace typed into it does not reach the wire.
    QTest::newRow("unsent dual wallet may hold anything")
        << request(u"XMR"_s, validWallet(u"XMR"_s), true, u"30"_s, u"a}b"_s) << QString();
    // The pool is typed text too and falls under the same character rule as the wallets.
    CoinSwitchRequest ownPool = request(u"ETH"_s, eth);
    ownPool.pool = u"pool.example:4444}"_s;
    QTest::newRow("pool with }") << ownPool << Unsendable;

    // Wallets of the wrong shape would have the rigs mine for nobody.
    QTest::newRow("typo in the wallet") << request(u"ETH"_s, eth.chopped(1) + u"0"_s) << WalletWrong;
    // The wallet is well formed for ETH, so this shows the shape is judged against the coin
    // switched to.
    QTest::newRow("wallet of another coin") << request(u"XMR"_s, eth) << WalletWrong;
    QTest::newRow("SC dual wallet of the wrong shape")
        << request(u"ETH"_s, eth, true, u"30"_s, u"farm01"_s) << DualWalletWrong;
    // The second coin has a say in what the dual wallet may be: farm01 is refused for SC above and
    // accepted for DCR here.
    CoinSwitchRequest dcrAccount = request(u"ETC"_s, eth, true, u"30"_s, u"farm01"_s);
    dcrAccount.dcoin = u"DCR"_s;
    QTest::newRow("DCR on a cc pool takes an account") << dcrAccount << QString();
    CoinSwitchRequest lbcWallet = request(u"ETH"_s, eth, true, u"30"_s, u"not an account"_s);
    lbcWallet.dcoin = u"LBC"_s;
    QTest::newRow("LBC takes an account only") << lbcWallet << DualWalletWrong;
}

void CoinSwitchTest::check()
{
    QFETCH(CoinSwitchRequest, input);
    QFETCH(QString, expected);
    QCOMPARE(CoinSwitch::check(input), expected);
}

void CoinSwitchTest::items_data()
{
    QTest::addColumn<CoinSwitchRequest>("input");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("values"); // coin, pool, wallet, ddig, dcoin, weight, dwallet

    // ZEC carries the card letter in its record value, ZECA for card A and ZECN for card N. The
    // other coins in these rows go out under their plain name on either card.
    QTest::newRow("ZEC on AMD") << request(u"ZEC"_s, u"t1"_s) << u"A"_s
                                << QStringList{u"ZECA"_s, u"pool-of-ZEC"_s, u"t1"_s, u"0"_s, {}, {}, {}};
    QTest::newRow("ZEC on NVIDIA") << request(u"ZEC"_s, u"t1"_s) << u"N"_s
                                   << QStringList{u"ZECN"_s, u"pool-of-ZEC"_s, u"t1"_s, u"0"_s, {}, {}, {}};
    QTest::newRow("ETH dual") << request(u"ETH"_s, u"0x1"_s, true, u"40"_s, u"scw"_s) << u"N"_s
                              << QStringList{u"ETH"_s, u"pool-of-ETH"_s, u"0x1"_s, u"1"_s,
                                             u"SC"_s,  u"40"_s,          u"scw"_s};
    // Weight and dual wallet are filled in but dual is off, so ddig is 0 and the three dual fields
    // are sent empty rather than left out.
    QTest::newRow("ETC alone") << request(u"ETC"_s, u"0x1"_s, false, u"40"_s, u"scw"_s) << u"A"_s
                               << QStringList{u"ETC"_s, u"pool-of-ETC"_s, u"0x1"_s, u"0"_s, {}, {}, {}};
    QTest::newRow("ETP ticked mines alone")
        << request(u"ETP"_s, u"0x1"_s, true, u"40"_s, u"scw"_s) << u"A"_s
        << QStringList{u"ETP"_s, u"pool-of-ETP"_s, u"0x1"_s, u"0"_s, {}, {}, {}};
    QTest::newRow("BTG ticked mines alone")
        << request(u"BTG"_s, u"G1"_s, true, u"40"_s, u"scw"_s) << u"N"_s
        << QStringList{u"BTG"_s, u"pool-of-BTG"_s, u"G1"_s, u"0"_s, {}, {}, {}};
}

void CoinSwitchTest::items()
{
    QFETCH(CoinSwitchRequest, input);
    QFETCH(QString, card);
    QFETCH(QStringList, values);

    const QStringList keys{u"coin"_s,  u"pool"_s,   u"wallet"_s, u"ddig"_s,
                           u"dcoin"_s, u"weight"_s, u"dwallet"_s};
    // The items are compared as an ordered list, so swapping two fails like a wrong value. The
    // batch rows expect the same order on the wire.
    QList<RecordItem> expected;
    for (int i = 0; i < keys.size(); ++i)
        expected.append({keys[i], values[i]});
    QCOMPARE(CoinSwitch::items(input, card), expected);
}

// A target ends up refused for its card, failed or sent. Refusals share one prompt that names the
// rigs; failures give one prompt without names.
void CoinSwitchTest::batch_data()
{
    QTest::addColumn<CoinSwitchRequest>("input");
    QTest::addColumn<QStringList>("cards");      // rigs r1, r2, ... in this order; "-" after a card: offline
    QTest::addColumn<QStringList>("receivers");  // rigs that got bytes, in order
    QTest::addColumn<QList<QByteArray>>("wire"); // what each receiver got
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("log");

    const QString refusal = u"币种选择错误，当前矿机为N卡矿机，暂不支持XMR"_s;
    const QByteArray xmr =
        "<SD:7>{ %coin:XMR!%pool:pool-of-XMR!%wallet:4Ax!%ddig:0!%dcoin:!%weight:!%dwallet:!}\n";
    // Cards A, N, A, N become r1 to r4, and r2 and r4 are refused. Their names are joined in one
    // prompt, yet each gets its own log line, ahead of the lines for the rigs that were sent to.
    QTest::newRow("XMR skips NVIDIA rigs")
        << request(u"XMR"_s, u"4Ax"_s) << QStringList{u"A"_s, u"N"_s, u"A"_s, u"N"_s}
        << QStringList{u"r1"_s, u"r3"_s} << QList<QByteArray>{xmr, xmr}
        << QStringList{refusal + u"\nr2、r4"_s}
        << QStringList{u"r2，"_s + refusal, u"r4，"_s + refusal, u"r1，切换币种成功"_s,
                       u"r3，切换币种成功"_s};
    // With nobody left to send to, the refusal is the sole prompt: a batch refused as a whole is
    // not reported as failed too.
    QTest::newRow("XMR to NVIDIA rigs only")
        << request(u"XMR"_s, u"4Ax"_s) << QStringList{u"N"_s, u"N"_s} << QStringList() << QList<QByteArray>()
        << QStringList{refusal + u"\nr1、r2"_s} << QStringList{u"r1，"_s + refusal, u"r2，"_s + refusal};
    // One batch, two payloads: the record depends on the card of the rig it goes to.
    QTest::newRow("ZEC by card")
        << request(u"ZEC"_s, u"t1x"_s) << QStringList{u"N"_s, u"A"_s} << QStringList{u"r1"_s, u"r2"_s}
        << QList<
               QByteArray>{"<SD:7>{ "
                           "%coin:ZECN!%pool:pool-of-ZEC!%wallet:t1x!%ddig:0!%dcoin:!%weight:!%dwallet:!}\n",
                           "<SD:7>{ "
                           "%coin:ZECA!%pool:pool-of-ZEC!%wallet:t1x!%ddig:0!%dcoin:!%weight:!%dwallet:!}\n"}
        << QStringList() << QStringList{u"r1，切换币种成功"_s, u"r2，切换币种成功"_s};
    // r1 is offline and fails, but r2 is still served. The log has a line for each rig in target
    // order, then the text that was prompted.
    QTest::newRow("ETH dual, one rig offline")
        << request(u"ETH"_s, u"0x1"_s, true, u"25"_s, u"scw"_s) << QStringList{u"N-"_s, u"N"_s}
        << QStringList{u"r2"_s}
        << QList<QByteArray>{"<SD:7>{ "
                             "%coin:ETH!%pool:pool-of-ETH!%wallet:0x1!%ddig:1!%dcoin:SC!%weight:25!%dwallet:"
                             "scw!}\n"}
        << QStringList{u"切换币种失败"_s}
        << QStringList{u"r1，切换币种失败"_s, u"r2，切换币种成功"_s, u"切换币种失败"_s};
    // The rig is online; the exclamation mark in the wallet is what stops the send. It shows that
    // the batch holds such a record back by itself, without CoinSwitch::check.
    QTest::newRow("values that cannot travel")
        << request(u"ETC"_s, u"0x!"_s) << QStringList{u"A"_s} << QStringList() << QList<QByteArray>()
        << QStringList{u"切换币种失败"_s} << QStringList{u"r1，切换币种失败"_s, u"切换币种失败"_s};
}

void CoinSwitchTest::batch()
{
    QFETCH(CoinSwitchRequest, input);
    QFETCH(QStringList, cards);
    QFETCH(QStringList, receivers);
    QFETCH(QList<QByteArray>, wire);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, log);

    Farm farm;
    QList<RigKey> targets;
    // "N-" adds an offline rig with card N, "A" an online one with card A. Names count from 1, so
    // index 0 becomes r1.
    for (int i = 0; i < cards.size(); ++i)
        targets << farm.add(u"r%1"_s.arg(i + 1), cards[i].left(1), !cards[i].endsWith(u'-'));
    const BatchResult result = farm.batch.run(CoinSwitch::spec(input), targets);

    QStringList got;
    QList<QByteArray> bytes;
    for (const auto& [miner, b] : std::as_const(farm.sent)) {
        got << miner;
        bytes << b;
    }
    QCOMPARE(got, receivers);
    QCOMPARE(bytes, wire);
    // Ties the batch's own account of what it sent to what the sink recorded.
    QCOMPARE(result.sent.size(), receivers.size());
    QCOMPARE(farm.prompter.texts(), messages);
    for (const auto& message : farm.prompter.messages())
        QCOMPARE(message.kind, RecordingPrompter::Message::Kind::Warn);
    // Refused rigs are prompted for under a title of their own, looked for on the first message.
    if (result.refused.size() > 0)
        QCOMPARE(farm.prompter.messages().first().title, u"选择币种错误"_s);
    QCOMPARE(farm.logTexts(), log);
}

// A fill line applies to rigs by coin, card, dual mining or second pool. Each row names the line,
// the column it writes and the rigs it must hit; the rest must stay unedited.
void CoinSwitchTest::fillLines_data()
{
    // Each window has its own line enum, so the line travels as an int and fillLines casts it back
    // according to this number.
    QTest::addColumn<int>("window"); // 0 wallet, 1 advanced command, 2 pool
    QTest::addColumn<int>("line");
    QTest::addColumn<SettingsColumn>("column");
    QTest::addColumn<QStringList>("rigs"); // the rows written, in grid order

    using W = ConfigFill::WalletLine;
    using S = ConfigFill::SeniorLine;
    using P = ConfigFill::PoolLine;
    using C = SettingsColumn;
    QTest::newRow("ZEC wallet") << 0 << int(W::ZEC) << C::Wallet
                                << QStringList{u"zec-amd"_s, u"zec-nvidia"_s};
    QTest::newRow("ETH wallet") << 0 << int(W::ETH) << C::Wallet
                                << QStringList{u"eth-single"_s, u"eth-sc"_s, u"eth-dcr-cc"_s};
    QTest::newRow("ETC wallet") << 0 << int(W::ETC) << C::Wallet
                                << QStringList{u"etc-dcr"_s, u"etc-lbc-cc"_s, u"etc-own-sc"_s};
    QTest::newRow("ETP wallet") << 0 << int(W::ETP) << C::Wallet << QStringList{u"etp"_s};
    QTest::newRow("XMR wallet") << 0 << int(W::XMR) << C::Wallet << QStringList{u"xmr"_s};
    // etc-own-sc is matched through its second coin, as its pool is not on the lists. etp also has
    // SC set but is left out because it mines alone.
    QTest::newRow("SC wallet") << 0 << int(W::SC) << C::DualWallet
                               << QStringList{u"eth-sc"_s, u"etc-own-sc"_s};
    QTest::newRow("DCR wallet") << 0 << int(W::DCR) << C::DualWallet << QStringList{u"etc-dcr"_s};
    // The second coin alone does not settle the line: etc-dcr on the UU pool takes a DCR wallet,
    // while eth-dcr-cc on the cc pool takes an account and belongs here.
    QTest::newRow("CC account") << 0 << int(W::CC) << C::DualWallet
                                << QStringList{u"eth-dcr-cc"_s, u"etc-lbc-cc"_s};

    QTest::newRow("ZEC AMD command") << 1 << int(S::ZecAmd) << C::Senior << QStringList{u"zec-amd"_s};
    // etp is included although its ddig is 1, since the coin overrides the dual setting.
    QTest::newRow("ETH single command")
        << 1 << int(S::EthSingle) << C::Senior << QStringList{u"eth-single"_s, u"etp"_s};
    // Seven entries have ddig 1; without etp, which mines alone, and the unloaded rig, these five
    // remain.
    QTest::newRow("ETH dual command")
        << 1 << int(S::EthDual) << C::Senior
        << QStringList{u"eth-sc"_s, u"etc-dcr"_s, u"eth-dcr-cc"_s, u"etc-lbc-cc"_s, u"etc-own-sc"_s};
    QTest::newRow("XMR command") << 1 << int(S::XmrAmd) << C::Senior << QStringList{u"xmr"_s};

    // The card plays no part for pools, so both ZEC rigs match. BTG shares the column, which
    // leaves the coin to tell the two lines apart.
    QTest::newRow("ZEC pool") << 2 << int(P::ZEC) << C::ZecBtgPool
                              << QStringList{u"zec-amd"_s, u"zec-nvidia"_s};
    QTest::newRow("BTG pool") << 2 << int(P::BTG) << C::ZecBtgPool << QStringList{u"btg"_s};
    QTest::newRow("ETH pool") << 2 << int(P::ETH) << C::EthPool
                              << QStringList{u"eth-single"_s, u"eth-sc"_s, u"eth-dcr-cc"_s};
    QTest::newRow("ETC pool") << 2 << int(P::ETC) << C::EthPool
                              << QStringList{u"etc-dcr"_s, u"etc-lbc-cc"_s, u"etc-own-sc"_s};
    QTest::newRow("ETP pool") << 2 << int(P::ETP) << C::EthPool << QStringList{u"etp"_s};
    QTest::newRow("XMR pool") << 2 << int(P::XMR) << C::XmrPool << QStringList{u"xmr"_s};
    // The same five rigs as for the dual command, whatever their second coin or present pool.
    QTest::newRow("dual pool") << 2 << int(P::Dual) << C::DualPool
                               << QStringList{u"eth-sc"_s, u"etc-dcr"_s, u"eth-dcr-cc"_s, u"etc-lbc-cc"_s,
                                              u"etc-own-sc"_s};
}

void CoinSwitchTest::fillLines()
{
    QFETCH(int, window);
    QFETCH(int, line);
    QFETCH(SettingsColumn, column);
    QFETCH(QStringList, rigs);

    // The unloaded rig would match several lines: it must never be written.
    Grid grid(MixedRigs, {u"eth-unloaded"_s});
    // The dual pool column gets a name in the coin-pool form that MixedRigs uses; the other
    // columns take arbitrary text.
    const QString value = column == SettingsColumn::DualPool ? u"SC-鱼池"_s : u"new-value"_s;
    int changed = 0;
    switch (window) {
    case 0:
        changed = ConfigFill::fillWallet(*grid.model, ConfigFill::WalletLine(line), value);
        break;
    case 1:
        changed = ConfigFill::fillSenior(*grid.model, ConfigFill::SeniorLine(line), value);
        break;
    default:
        changed = ConfigFill::fillPool(*grid.model, ConfigFill::PoolLine(line), value);
        break;
    }

    // Three views of one fill: which rows were edited, the count returned, and whether the value
    // landed in the expected column.
    QCOMPARE(grid.edited(), rigs);
    QCOMPARE(changed, rigs.size());
    for (const SettingsRow& row : grid.model->rows())
        if (rigs.contains(row.edited.miner))
            QCOMPARE(RigSettingsModel::cellText(row, column), value);
}

void CoinSwitchTest::fillWithoutMatchingRigChangesNothing()
{
    // ETH rigs only (one of them never loaded): nothing for the ZEC, BTG and XMR lines.
    Grid grid({MixedRigs[3], MixedRigs[4], MixedRigs[11]}, {u"eth-unloaded"_s});
    QCOMPARE(ConfigFill::fillWallet(*grid.model, ConfigFill::WalletLine::ZEC, u"t1new"_s), 0);
    // eth-sc does mine a second coin, but it is SC, so the DCR line passes it by.
    QCOMPARE(ConfigFill::fillWallet(*grid.model, ConfigFill::WalletLine::DCR, u"Ds"_s), 0);
    QCOMPARE(ConfigFill::fillSenior(*grid.model, ConfigFill::SeniorLine::ZecAmd, u"-i 5"_s), 0);
    QCOMPARE(ConfigFill::fillPool(*grid.model, ConfigFill::PoolLine::BTG, u"BTGUUPOOL"_s), 0);
    QCOMPARE(ConfigFill::fillPool(*grid.model, ConfigFill::PoolLine::XMR, u"minergate"_s), 0);
    // A count of 0 would not reveal a write that went uncounted, so the rows themselves are looked
    // at after the five calls.
    QVERIFY(grid.edited().isEmpty());
}
