/*
 * Takes rig configuration from raw record text to the settings grid: reading `%key:value!` items,
 * writing them into a command line, judging a row's input before it is sent, and editing rows
 * through the model. Each `_data` function declares columns and rows, and the test of the same
 * name runs once per row and fetches them by name. The model tests keep an order: register rigs,
 * feed in their answers, hand the rigs to the model, then load each record. Tests share no
 * changing state, just a valid wallet and a field lookup.
 */
#include "tst_config.h"

#include "farmfixture.h"
#include "rigconfig/configcheck.h"
#include "rigconfig/configtexts.h"
#include "rigconfig/rigsettingsmodel.h"
#include "riglink/rigconfig.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString EthWallet = u"0x"_s + QString(40, u'a');

QString field(const RigConfig& c, const QString& name)
{
    for (const auto& [key, value] : c.items())
        if (key == name)
            return value;
    // items() holds what is sent to the rig, and pool is not among it, as recordSendOrder shows,
    // so pool and ddpool need their own branch.
    return name == u"pool" ? c.pool : name == u"ddpool" ? c.ddpool : u"<none>"_s;
}

} // namespace

// Rows that expect QString() cannot tell a null string from an empty one, since Qt compares the
// two as equal.
void RigConfigTest::recordReading_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("address with scheme and port")
        << u"%pool:stratum+tcp://eth.example:8008!"_s << u"pool"_s << u"stratum+tcp://eth.example:8008"_s;
    // The value stops at "-di 01"; the leftover "23!" has no % of its own and so starts no new
    // item.
    QTest::newRow("value ends at the first !") << u"%senior:-di 01!23!"_s << u"senior"_s << u"-di 01"_s;
    QTest::newRow("unknown keys skipped") << u"%colour:red!%wallet:w1!"_s << u"wallet"_s << u"w1"_s;
    QTest::newRow("repeated key: the last wins") << u"%wallet:w1!%wallet:w2!"_s << u"wallet"_s << u"w2"_s;
    QTest::newRow("missing key stays empty") << u"%wallet:w1!"_s << u"mpool"_s << QString();
    QTest::newRow("miner comes from status lines only") << u"%miner:other!"_s << u"miner"_s << QString();
    QTest::newRow("item without its ! is no item") << u"%wallet:w1"_s << u"wallet"_s << QString();
    QTest::newRow("empty value") << u"%weight:!"_s << u"weight"_s << QString();
    // 60 * 1024 is 61440 characters, enough to show that a long value is not cut short.
    const QString big(60 * 1024, u'x');
    QTest::newRow("60 KiB value") << u"%senior:"_s + big + u"!"_s << u"senior"_s << big;
}

void RigConfigTest::recordReading()
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(field(RigConfig::read(record), key), expected);
}

// Pins the whole line, so a changed key order or a dropped item fails here. Fields left unset
// still go out, as empty items such as "%mnode:!".
void RigConfigTest::recordSendOrder()
{
    RigConfig c;
    c.miner = u"rig01"_s;
    c.wallet = EthWallet;
    c.mpool = u"pool.example:4444"_s;
    c.ddig = u"1"_s;
    c.weight = u"30"_s;
    c.senior = u"-cclock 1100"_s;
    // Set on purpose, to prove that it stays out: the expected line has no %pool item.
    c.pool = u"never sent"_s;
    const std::optional<QByteArray> line = encodeCommandWithRecord(RigCommand::SetConfig, c.items());
    QVERIFY(line);
    QCOMPARE(QString::fromUtf8(*line),
             u"<SD:6>{%miner:rig01!%wallet:"_s + EthWallet +
                 u"!%mpool:pool.example:4444!%mnode:!%ddig:1!%weight:30!%dcoin:!%dpool:!%dwallet:!"
                 u"%tspeed:!%Strength:!%startup:!%Autoopen:!%senior:-cclock 1100!%minspeed:!}\n"_s);
    // What goes out reads back the same, but for the name, which rigs never send.
    RigConfig back = RigConfig::read(QString::fromUtf8(*line));
    // Neither field came back from the line, so both are restored before the comparison. read()
    // was given the full line with its "<SD:6>{" and "}", so equality also shows that text around
    // the items is ignored.
    back.miner = c.miner;
    back.pool = c.pool;
    QCOMPARE(back, c);
}

// The status opens with the wallet's verdict, and further findings follow after a comma. A listed
// pool adds nothing to it, an own pool adds a verdict either way. walletErrors counts a bad main
// wallet and a bad dual account; pool and weight faults leave it at 0 and still fail the row.
void RigConfigTest::checks_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("walletErrors");
    QTest::addColumn<bool>("passed");
    const QString eth = u"%wallet:"_s + EthWallet + u"!"_s;
    // The pool has no port and passes all the same, because its name is a listed one.
    QTest::newRow("listed pool") << u"ETH"_s << eth + u"%mpool:星火广东!"_s << u"钱包效验成功"_s << 0 << true;
    QTest::newRow("own pool with port") << u"ETC"_s << eth + u"%mpool:etc.example:8008!"_s
                                        << u"钱包效验成功，自定义矿池效验成功"_s << 0 << true;
    // Fails with walletErrors at 0, so passed() has to look at more than that count.
    QTest::newRow("own pool without port")
        << u"ETH"_s << eth + u"%mpool:eth.example!"_s << u"钱包效验成功，自定义矿池设置错误"_s << 0 << false;
    QTest::newRow("wrong ETH wallet")
        << u"ETP"_s << u"%wallet:0x12!%mpool:UU池ETP!"_s << u"ETH、ETC或者ETP钱包错误"_s << 1 << false;
    // "4" and 93 ones make 94 characters, one short of a standard Monero address.
    QTest::newRow("XMR 94 characters")
        << u"XMR"_s << u"%wallet:4"_s + QString(93, u'1') + u"!"_s << u"XMR钱包错误"_s << 1 << false;
    QTest::newRow("unknown coin") << u"DOGE"_s << u"%wallet:x!"_s << u"钱包设置错误"_s << 1 << false;
    // The blank in "a b" spoils the account, and a bad dual account counts as a wallet error.
    QTest::newRow("dual on a cc pool, bad account")
        << u"ETH"_s << eth + u"%mpool:星火广东!%ddig:1!%dpool:DCR-cc矿池!%dwallet:a b!"_s
        << u"钱包效验成功，cc矿池账号错误"_s << 1 << false;
    // Both wallets are judged even though the first is already wrong, which gives the count of 2.
    QTest::newRow("dual SC wallet wrong, main wrong too")
        << u"ETH"_s << u"%wallet:0x1!%mpool:星火广东!%ddig:1!%dpool:SC-sia矿池!%dwallet:abc!"_s
        << u"ETH、ETC或者ETP钱包错误，SC钱包错误"_s << 2 << false;
    // The dual wallet "abc", refused in the row before, does no harm once ddig is 0.
    QTest::newRow("dual off: dual wallet not looked at")
        << u"ETH"_s << eth + u"%mpool:星火广东!%ddig:0!%dpool:SC-sia矿池!%dwallet:abc!"_s << u"钱包效验成功"_s
        << 0 << true;
    // 0 and 100 stand just outside the accepted weights; both are refused without raising
    // walletErrors.
    QTest::newRow("weight 0") << u"ETH"_s
                              << eth +
                                     u"%mpool:星火广东!%ddig:1!%dpool:DCR-cc矿池!%dwallet:farm01!%weight:0!"_s
                              << u"钱包效验成功，双挖权重错误"_s << 0 << false;
    QTest::newRow("weight 100")
        << u"ETH"_s << eth + u"%mpool:星火广东!%ddig:1!%dpool:DCR-cc矿池!%dwallet:farm01!%weight:100!"_s
        << u"钱包效验成功，双挖权重错误"_s << 0 << false;
    QTest::newRow("weight empty goes out as the default")
        << u"ETH"_s << eth + u"%mpool:星火广东!%ddig:1!%dpool:DCR-cc矿池!%dwallet:farm01!"_s
        << u"钱包效验成功"_s << 0 << true;
}

void RigConfigTest::checks()
{
    QFETCH(QString, coin);
    QFETCH(QString, record);
    QFETCH(QString, status);
    QFETCH(int, walletErrors);
    QFETCH(bool, passed);
    // The card is "A" in every row, so these results say nothing about other cards.
    const ConfigCheck::RowResult result = ConfigCheck::checkRow(coin, u"A"_s, RigConfig::read(record));
    QCOMPARE(result.status, status);
    QCOMPARE(result.walletErrors, walletErrors);
    QCOMPARE(result.passed(), passed);
}

// The batch adds up over the whole test: the second message still counts the two wrong wallets of
// the first part.
void RigConfigTest::batchMessage()
{
    ConfigCheck::BatchResult batch;
    batch.add(ConfigCheck::checkRow(u"ETH"_s, u"A"_s, RigConfig::read(u"%wallet:0x1!%mpool:星火广东!")));
    batch.add(ConfigCheck::checkRow(u"ZEC"_s, u"A"_s, RigConfig::read(u"%wallet:t1!")));
    batch.add(ConfigCheck::checkRow(u"ETH"_s, u"A"_s,
                                    RigConfig::read(u"%wallet:"_s + EthWallet + u"!%mpool:星火广东!"_s)));
    // The last row added was a good one, so this also shows that a good row does not clear earlier
    // failures.
    QVERIFY(!batch.passed());
    QCOMPARE(batch.message(), u"设置的钱包中有：2个输入有误，查看状态信息，确认错误"_s);
    // A line that cannot travel is its own kind of wrong input.
    RigConfig bad = RigConfig::read(u"%wallet:"_s + EthWallet + u"!%mpool:星火广东!"_s);
    // "}" closes the record in the command line, so a name holding it cannot be carried. Wallet
    // and pool of this row are good, which keeps it out of the other two counts.
    bad.miner = u"rig}01"_s;
    batch.add(ConfigCheck::checkRow(u"ETH"_s, u"A"_s, bad));
    batch.add(ConfigCheck::checkRow(u"ETH"_s, u"A"_s,
                                    RigConfig::read(u"%wallet:"_s + EthWallet + u"!%mpool:x!"_s)));
    // One line per kind of fault: 2 wallets from before, 1 pool ("x" has no port) and 1 name that
    // cannot be sent. A kind with no faults gets no line, as the shorter message above shows.
    QCOMPARE(batch.message(),
             u"设置的钱包中有：2个输入有误，查看状态信息，确认错误\n"
             u"设置的自定义矿池中有：1个输入有误，查看状态信息，确认错误\n"
             u"设置中含有无法发送的字符（! % } 或换行）的有：1个输入有误，查看状态信息，确认错误"_s);
}

// A good address needs a port from 1 to 65535 with nothing after it: 0 and 70000 fall outside,
// "80a" is no number and "8008/x" has a tail. The scheme may be left out.
void RigConfigTest::ownPoolAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("good");
    QTest::newRow("host and port") << u"eth.example.com:8008"_s << true;
    QTest::newRow("scheme") << u"stratum+tcp://eth.example.com:4444"_s << true;
    QTest::newRow("IP and port") << u"192.168.1.20:3333"_s << true;
    QTest::newRow("no port") << u"eth.example.com"_s << false;
    QTest::newRow("port 0") << u"eth.example.com:0"_s << false;
    QTest::newRow("port too big") << u"eth.example.com:70000"_s << false;
    QTest::newRow("port not a number") << u"eth.example.com:80a"_s << false;
    QTest::newRow("blank inside") << u"eth example.com:8008"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("path after the port") << u"eth.example.com:8008/x"_s << false;
}

// Calls the address check directly, without the list of known pools that lets a bare name through
// in checkRow.
void RigConfigTest::ownPoolAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, good);
    QCOMPARE(ConfigCheck::isOwnPoolAddress(address), good);
}

// One ETH rig on card "N" and one ZEC rig on card "A", so that a column tied to a coin or a card
// is seen filled in one row and blank in the other. The edits further down build on each other in
// the ETH row, so their order matters.
void RigConfigTest::gridCells()
{
    FarmFixture farm;
    const RigKey eth = farm.rig(1, u"e1"_s, u"ETH"_s, u"N"_s);
    const RigKey zec = farm.rig(2, u"z1"_s, u"ZEC"_s, u"A"_s);
    farm.answer(1,
                u"%wallet:w!%mpool:星火广东!%mnode:!%tspeed:最高温度=70!%startup:1!%Autoopen:0!%ddig:0!"_s);
    farm.answer(2, u"%wallet:t!%mpool:ZEC鱼池-cn!%tspeed:驱动自控!%startup:1!%Autoopen:1!%weight:30!"_s);
    RigSettingsModel model;
    model.setRigs({farm.registry.find(eth), farm.registry.find(zec)});
    // Nothing shows or opens for editing before the rig's answer.
    QVERIFY(!(model.flags(model.index(0, int(SettingsColumn::Wallet))) & Qt::ItemIsEditable));
    // setRigs() only made the rows, although the answers were already in the registry; load() is
    // what fills them.
    model.load(*farm.registry.find(eth));
    model.load(*farm.registry.find(zec));

    const auto cell = [&model](int row, SettingsColumn column) {
        return model.index(row, int(column)).data().toString();
    };
    QCOMPARE(cell(0, SettingsColumn::Miner), u"e1"_s);
    // The pool goes to the column for the rig's coin and leaves the ZEC/BTG one blank. tspeed is
    // split the same way by card, so only the NVIDIA column shows it.
    QCOMPARE(cell(0, SettingsColumn::EthPool), u"星火广东"_s);
    QCOMPARE(cell(0, SettingsColumn::ZecBtgPool), QString());
    QCOMPARE(cell(0, SettingsColumn::NvidiaTemp), u"最高温度=70"_s);
    QCOMPARE(cell(0, SettingsColumn::AmdFan), QString());
    QCOMPARE(cell(0, SettingsColumn::Startup), u"开机启动"_s);
    QCOMPARE(cell(0, SettingsColumn::Dual), u"关闭"_s);
    QCOMPARE(cell(1, SettingsColumn::ZecBtgPool), u"ZEC鱼池-cn"_s);
    // One cell stands for two switches: startup 1 with Autoopen 1 gives both parts of the text,
    // while row 0 with 1 and 0 gives just the first.
    QCOMPARE(cell(1, SettingsColumn::Startup), u"开机启动，启动10s后运行"_s);
    QCOMPARE(cell(1, SettingsColumn::Dual), QString()); // ZEC mines alone
    // The rig did report a weight of 30; the cell hides it because this coin has no dual mining.
    QCOMPARE(cell(1, SettingsColumn::Weight), QString());
    QVERIFY(!(model.flags(model.index(1, int(SettingsColumn::Dual))) & Qt::ItemIsEditable));
    QVERIFY(!(model.flags(model.index(0, int(SettingsColumn::Coin))) & Qt::ItemIsEditable));
    QVERIFY(!(model.flags(model.index(0, int(SettingsColumn::Status))) & Qt::ItemIsEditable));

    // An own pool is the node as well; a listed one clears the node.
    QVERIFY(model.setData(model.index(0, int(SettingsColumn::EthPool)), u"eth.example:4444"_s, Qt::EditRole));
    QCOMPARE(model.row(eth)->edited.mpool, u"eth.example:4444"_s);
    QCOMPARE(model.row(eth)->edited.mnode, u"eth.example:4444"_s);
    // The mark belongs to a single cell: the changed pool carries it, the untouched wallet in the
    // same row does not.
    QVERIFY(model.index(0, int(SettingsColumn::EthPool)).data(RigSettingsModel::EditedRole).toBool());
    QVERIFY(!model.index(0, int(SettingsColumn::Wallet)).data(RigSettingsModel::EditedRole).toBool());
    QVERIFY(model.setData(model.index(0, int(SettingsColumn::EthPool)), u"币池"_s, Qt::EditRole));
    QCOMPARE(model.row(eth)->edited.mnode, QString());

    // 启动运行 and 双挖 write their switches; dual columns open with dual mining.
    QVERIFY(model.setData(model.index(0, int(SettingsColumn::Startup)), u"启动10s后运行"_s, Qt::EditRole));
    // Both switches are rewritten: startup goes from 1 to 0 and Autoopen from 0 to 1.
    QCOMPARE(model.row(eth)->edited.startup, u"0"_s);
    QCOMPARE(model.row(eth)->edited.Autoopen, u"1"_s);
    QVERIFY(!(model.flags(model.index(0, int(SettingsColumn::DualWallet))) & Qt::ItemIsEditable));
    QVERIFY(model.setData(model.index(0, int(SettingsColumn::Dual)), u"开启"_s, Qt::EditRole));
    QVERIFY(model.flags(model.index(0, int(SettingsColumn::DualWallet))) & Qt::ItemIsEditable);
    QVERIFY(model.setData(model.index(0, int(SettingsColumn::DualPool)), u"LBR-cc矿池"_s, Qt::EditRole));
    // The label begins with LBR but the coin stored is LBC, so it cannot be cut from the label's
    // first letters.
    QCOMPARE(model.row(eth)->edited.dcoin, u"LBC"_s);
    // A text that is none of the column's choices is refused.
    QVERIFY(!model.setData(model.index(0, int(SettingsColumn::Startup)), u"whatever"_s, Qt::EditRole));

    // Once sent, the values count as the rig's own: nothing is marked.
    model.markSent({eth});
    QVERIFY(!model.row(eth)->isEdited());
    QVERIFY(!model.index(0, int(SettingsColumn::EthPool)).data(RigSettingsModel::EditedRole).toBool());
}

// Values outside the grid's own choices must survive loading, display and an edit of another cell.
// The rig is made without naming a card, and the AMD column is expected to show its tspeed, so the
// test leans on the fixture's default card.
void RigConfigTest::unknownValuesKept()
{
    FarmFixture farm;
    const RigKey key = farm.rig(1, u"x1"_s, u"XMR"_s);
    farm.answer(1, u"%wallet:w!%mpool:somepool-asia!%tspeed:最高温度=55,最低转速=30!%Strength:9级!"_s);
    RigSettingsModel model;
    model.setRigs({farm.registry.find(key)});
    model.load(*farm.registry.find(key));
    QCOMPARE(model.index(0, int(SettingsColumn::XmrPool)).data().toString(), u"somepool-asia"_s);
    QCOMPARE(model.index(0, int(SettingsColumn::AmdFan)).data().toString(), u"最高温度=55,最低转速=30"_s);
    // An edit elsewhere leaves them as they came, and they go out as they came.
    QVERIFY(model.setCell(key, SettingsColumn::Wallet, u"w2"_s));
    // Taken after the edit, so the comparisons see the record as it would go out.
    const RigConfig& c = model.row(key)->edited;
    QCOMPARE(c.mpool, u"somepool-asia"_s);
    QCOMPARE(c.tspeed, u"最高温度=55,最低转速=30"_s);
    QCOMPARE(c.Strength, u"9级"_s);
}
