/*
 * Tests the rig simulation directly, without sockets or a clock: options become a RigSetup, a
 * RigSim is made from it, and the time is handed in as a number. Status lines are judged from the
 * monitor's side, by reading them back with patterns and comparing the result with the
 * simulation's own GPU figures. Configurations and coin switches go in as parsed items and are
 * checked in the record, in single settings and in the next status line. Each test builds its own
 * simulation, so none depends on another's state.
 */
#include "tst_agent.h"

#include "agent/coins.h"
#include "agent/options.h"
#include "agent/rigsim.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Lets a test table carry CardChoice in a column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CardChoice)

using namespace Qt::StringLiterals;
namespace t = agenttexts;

namespace {

// Gives the first group of each match in text order. A match whose group is empty still adds an
// entry, so the size of the list is the number of matches.
QStringList captures(const QString& text, const QString& pattern)
{
    QStringList out;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// The monitor's per-GPU patterns.
const QString TemperaturePattern = u"(\\d*)℃"_s;
const QString HashPattern = u"：(\\d*.\\d*|\\d*)H/s"_s;
// A comma leads the rate here and a full-width colon in the pattern above, so a GPU's rate is
// found by one of the two only.
const QString MegaHashPattern = u",(\\d*.\\d*)Mh/s"_s;

AgentOptions optionsFor(const QString& coins, CardChoice card, bool dual)
{
    AgentOptions options;
    // Emptied first, so that the list holds just the given coins: "ETH,XMR" gives two entries.
    options.coins.clear();
    for (const QString& coin : coins.split(u','))
        options.coins.push_back(coin.toStdString());
    options.card = card;
    options.dual = dual;
    return options;
}

// More than a getter: figuresMoveLikeAMiner gets its changing figures by calling this with later
// and later times. The string starts empty because appendStatusLine adds to what it is given.
QString statusOf(RigSim& sim, double now)
{
    std::string line;
    sim.appendStatusLine(line, now);
    return fromStd(line);
}

QList<std::pair<QString, QString>> recordItems(const RigSim& sim)
{
    // A list of pairs keeps the order and any repeated key, which configurationRecord checks and a
    // map would lose.
    QList<std::pair<QString, QString>> out;
    for (const WireItem& item : parseItems(sim.configLine()))
        out.append({fromStd(item.key), fromStd(item.value)});
    return out;
}

} // namespace

void AgentTest::statusLineReadsBack_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<CardChoice>("card");
    QTest::addColumn<bool>("dual");
    QTest::newRow("ETH on AMD") << u"ETH"_s << CardChoice::Amd << false;
    QTest::newRow("ETH dual") << u"ETH"_s << CardChoice::Amd << true;
    QTest::newRow("ETC dual on NVIDIA") << u"ETC"_s << CardChoice::Nvidia << true;
    // Two coins are asked for, but the figures are expected in single form.
    QTest::newRow("ETP cannot mine two coins") << u"ETP"_s << CardChoice::Mix << true;
    QTest::newRow("ZEC on NVIDIA") << u"ZEC"_s << CardChoice::Nvidia << false;
    QTest::newRow("BTG") << u"BTG"_s << CardChoice::Amd << false;
    QTest::newRow("XMR") << u"XMR"_s << CardChoice::Mix << false;
}

// Every figure of a status line is what the monitor's patterns read out of it.
void AgentTest::statusLineReadsBack()
{
    QFETCH(QString, coin);
    QFETCH(CardChoice, card);
    QFETCH(bool, dual);
    const AgentOptions options = optionsFor(coin, card, dual);
    // Each coin in the table must be known to findMainCoin, since its result is used directly.
    const MainCoin& info = *findMainCoin(coin.toStdString());
    const bool twoCoins = dual && info.dualCapable;

    // Twelve setups for each row, so that a row does not rest on the figures of one rig.
    for (int index = 1; index <= 12; ++index) {
        const RigSetup setup = rigSetup(options, index);
        RigSim sim(setup, 1000);
        QString line = statusOf(sim, 1010);
        QVERIFY2(line.endsWith(u'\n') && line.count(u'\n') == 1, qPrintable(line));
        line.chop(1);

        QCOMPARE(tagValue(line, u"矿工"_s), fromStd(setup.computerName));
        QCOMPARE(tagValue(line, u"币种"_s), coin);
        QCOMPARE(tagValue(line, u"KH"_s), QString(QChar::fromLatin1(setup.card)));
        QCOMPARE(tagValue(line, u"code"_s), QString());
        QVERIFY(QRegularExpression(u"^\\d+小时\\d+分$"_s).match(tagValue(line, u"运行时间"_s)).hasMatch());

        // The identity part, and no "%" before it that an item reader could take for one.
        const qsizetype brace = line.indexOf(u'{');
        QVERIFY(!line.left(brace).contains(u'%'));
        const auto identity = parseItems(line.mid(brace).toStdString());
        QCOMPARE(fromStd(findItem(identity, "pcid").value_or("")), fromStd(setup.pcid));
        QVERIFY(!findItem(identity, "version").value_or("").empty());

        const QString gpuText = tagValue(line, u"GPU"_s);
        const auto gpus = sim.gpus();
        QVERIFY(gpus.size() >= 1 && gpus.size() <= std::size_t(RigSim::MaxGpus));
        const QStringList temperatures = captures(gpuText, TemperaturePattern);
        const QStringList rates = captures(gpuText, info.megaHash ? MegaHashPattern : HashPattern);
        QCOMPARE(temperatures.size(), qsizetype(gpus.size()));
        QCOMPARE(rates.size(), qsizetype(gpus.size()));
        // The pattern of the other unit must find nothing, or the monitor could take a rate in the
        // wrong unit.
        QVERIFY(captures(gpuText, info.megaHash ? HashPattern : MegaHashPattern).isEmpty());
        long long total = 0;
        for (std::size_t i = 0; i < gpus.size(); ++i) {
            QCOMPARE(temperatures[qsizetype(i)].toInt(), gpus[i].temp);
            QVERIFY(gpus[i].temp >= 40 && gpus[i].temp <= 90);
            // The text has the rate in the coin's display unit, the simulation has it as a whole
            // number. Rounding removes the floating-point error: with a scale of 1000, for
            // instance, 29.123 becomes 29123.
            QCOMPARE(qRound64(rates[qsizetype(i)].toDouble() * info.scale), gpus[i].rate);
            // Wider than the coin's own range, to leave room for slow GPUs and drift: a range of
            // 1000 to 2000 allows 400 to 2040.
            QVERIFY(gpus[i].rate >= info.minRate * 4 / 10 && gpus[i].rate <= info.maxRate * 102 / 100);
            total += gpus[i].rate;
        }

        // Dual values are "main|second"; the main part is the sum over the GPUs.
        const QStringList speed = tagValue(line, u"总算力"_s).split(u'|');
        QCOMPARE(speed.size(), twoCoins ? 2 : 1);
        // Compared exactly, so the printed total needs enough decimals to give back the
        // whole-number sum.
        QCOMPARE(qRound64(speed.first().toDouble() * info.scale), total);
        for (const QString& tag : {u"Shares"_s, u"Rejected"_s, u"矿池延时"_s}) {
            const QStringList parts = tagValue(line, tag).split(u'|');
            // Without a bar split() gives one part, so this also catches a second value where only
            // one coin is mined.
            QCOMPARE(parts.size(), twoCoins ? 2 : 1);
            for (const QString& part : parts)
                QVERIFY2(QRegularExpression(u"^\\d+$"_s).match(part).hasMatch(), qPrintable(line));
        }
    }
}

// Counters only grow, figures drift, and now and then a GPU runs hot or slow.
void AgentTest::figuresMoveLikeAMiner()
{
    const AgentOptions options = optionsFor(u"ETH"_s, CardChoice::Amd, true);
    RigSim sim(rigSetup(options, 3), 0);
    QStringList previous;
    QString previousSpeed;
    int changed = 0;
    bool hot = false, slow = false;
    // Hot and slow GPUs are rare, so the run is long enough for both to turn up.
    for (int report = 1; report <= 2000; ++report) {
        const QString line = statusOf(sim, report * 10.0);
        QStringList counters;
        for (const QString& tag : {u"Shares"_s, u"Rejected"_s})
            counters += tagValue(line, tag).split(u'|');
        // Two tags with two values each for two coins; the fixed order makes index i the same
        // counter in every report.
        QCOMPARE(counters.size(), 4);
        // Does nothing in the first report, when previous is still empty.
        for (qsizetype i = 0; i < previous.size(); ++i)
            QVERIFY2(counters[i].toLongLong() >= previous[i].toLongLong(), qPrintable(line));
        previous = counters;
        const QString speed = tagValue(line, u"总算力"_s);
        // The comparison counts as 0 or 1, and the first report differs from the empty start
        // value.
        changed += speed != previousSpeed;
        previousSpeed = speed;
        for (const GpuSim& gpu : sim.gpus()) {
            hot = hot || gpu.temp > 80;
            // Measured against the GPU's own base rate: with a base of 1000, a rate of 699 is slow
            // and 700 is not.
            slow = slow || gpu.rate < gpu.baseRate * 7 / 10;
        }
    }
    QVERIFY(previous.first().toLongLong() > 0);
    // Up to 99 of the 2000 reports may repeat the total before them.
    QVERIFY(changed > 1900);
    QVERIFY(hot);
    QVERIFY(slow);
}

void AgentTest::stateForms_data()
{
    QTest::addColumn<int>("step"); // 0 start, 1 stop, 2 computer came back
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QString>("code");
    QTest::newRow("starting") << 0 << false << u"zzqd"_s;
    QTest::newRow("stopped") << 1 << false << u"yjtzwk"_s;
    QTest::newRow("stopped, dual") << 1 << true << u"yjtzwk"_s;
    QTest::newRow("waiting to start") << 2 << false << u"ddqd"_s;
}

// While the miner does not run the figures are empty or zero; once it runs
// again they start from zero.
void AgentTest::stateForms()
{
    QFETCH(int, step);
    QFETCH(bool, dual);
    QFETCH(QString, code);
    RigSim sim(rigSetup(optionsFor(u"ETC"_s, CardChoice::Amd, dual), 1), 0);
    // One report with the miner running comes first, so the state change meets a simulation that
    // has already produced figures.
    statusOf(sim, 10);
    if (step == 0)
        sim.startMiner();
    else if (step == 1)
        sim.stopMiner();
    else
        sim.boot();

    const QString idle = statusOf(sim, 20);
    // Rate and counters keep their two-part form for two coins even while idle; run time, pool
    // delay and GPU text are empty in either case.
    const QString zero = dual ? u"0|0"_s : u"0"_s;
    QCOMPARE(tagValue(idle, u"code"_s), code);
    QCOMPARE(tagValue(idle, u"总算力"_s), zero);
    QCOMPARE(tagValue(idle, u"Shares"_s), zero);
    QCOMPARE(tagValue(idle, u"Rejected"_s), zero);
    QCOMPARE(tagValue(idle, u"运行时间"_s), QString());
    QCOMPARE(tagValue(idle, u"矿池延时"_s), QString());
    QCOMPARE(tagValue(idle, u"GPU"_s), QString());
    QCOMPARE(tagValue(idle, u"币种"_s), u"ETC"_s);

    // Brings the rig back from whichever state the row chose. At the next report the run time
    // reads zero and fewer than five shares have come in.
    sim.minerRunning(30);
    const QString running = statusOf(sim, 40);
    QCOMPARE(tagValue(running, u"code"_s), QString());
    QCOMPARE(tagValue(running, u"运行时间"_s), u"0小时0分"_s);
    QCOMPARE(tagValue(running, u"Shares"_s).split(u'|').first().toInt() < 5, true);
    // One rate for each GPU again, matched with the mega pattern because ETC is reported in that
    // unit.
    QCOMPARE(captures(tagValue(running, u"GPU"_s), MegaHashPattern).size(), qsizetype(sim.gpus().size()));
}

void AgentTest::configurationRecord_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // in the record afterwards
    QTest::addColumn<QString>("miner"); // in status lines afterwards
    QTest::newRow("settings are kept as sent")
        << u"%miner:矿机A!%wallet:0xabc!%mpool:星火华北!%mnode:!%ddig:0!%weight:30!%dcoin:SC!"
           u"%dpool:SC-sia矿池!%dwallet:!%tspeed:最高温度=70,最低转速=50!%Strength:7级!%startup:1!"
           u"%Autoopen:0!%senior:-dcri 30 -ftime 1!%minspeed:120!"_s
        << u"senior"_s << u"-dcri 30 -ftime 1"_s << u"矿机A"_s;
    QTest::newRow("own pool address with its port")
        << u"%mpool:pool.mine.example:4444!"_s << u"pool"_s << u"stratum+tcp://pool.mine.example:4444"_s
        << u"rig0001"_s;
    // The pool item only reports, so the sent address is dropped and the record still shows the
    // pool chosen by the rig.
    QTest::newRow("pool in use is reported, never taken")
        << u"%pool:stratum+tcp://evil.example:1!"_s << u"pool"_s << u"stratum+tcp://eth1.pool.example:8008"_s
        << u"rig0001"_s;
    // A tag's value ends at the first ">", so the monitor would read a>b as a.
    QTest::newRow("miner name that would end the tag is refused")
        << u"%miner:a>b!"_s << u"miner"_s << u"rig0001"_s << u"rig0001"_s;
    QTest::newRow("miner name that is a path is refused")
        << u"%miner:../x!"_s << u"miner"_s << u"rig0001"_s << u"rig0001"_s;
    // The two expected names differ: the record keeps the empty value, while the status line falls
    // back to the computer name.
    QTest::newRow("empty miner name reports the computer name")
        << u"%miner:!"_s << u"miner"_s << QString() << u"rig0001"_s;
}

void AgentTest::configurationRecord()
{
    QFETCH(QString, payload);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, miner);
    AgentOptions options = optionsFor(u"ETH"_s, CardChoice::Amd, false);
    RigSetup setup = rigSetup(options, 1);
    // The seed decides which pool is taken, and the expected eth1 address holds only for this one.
    setup.seed = 0; // first pool of the list
    RigSim sim(setup, 0);
    const std::vector<WireItem> sent = parseItems(payload.toStdString());
    sim.applyConfig(sent);

    const std::string record = sim.configLine();
    QVERIFY(record.starts_with('%') && record.ends_with("!\n"));
    const auto items = recordItems(sim);
    QCOMPARE(items.size(), qsizetype(t::ConfigKeyCount));
    // Every key must be there once and in the order of ConfigKeys, also those that were never
    // sent.
    for (int i = 0; i < t::ConfigKeyCount; ++i)
        QCOMPARE(items[i].first, fromStd(t::ConfigKeys[std::size_t(i)]));
    // The result is used without a check for the end: the loop above has shown that all ConfigKeys
    // are present, and a row's key has to be one of them.
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == key; });
    QCOMPARE(it->second, value);
    QCOMPARE(tagValue(statusOf(sim, 1), u"矿工"_s), miner);
    // Only the first row sends more than three items. The other rows send a single one that may be
    // refused or rewritten, so reading it back unchanged would not hold for them.
    if (sent.size() > 3) { // the full record: every sent item reads back unchanged
        // A key's position in ConfigKeys is cast to ConfigKey, so the array and the enum must keep
        // the same order.
        for (const WireItem& item : sent)
            QCOMPARE(fromStd(sim.config(
                         t::ConfigKey(std::find(t::ConfigKeys.begin(), t::ConfigKeys.end(), item.key) -
                                      t::ConfigKeys.begin()))),
                     fromStd(item.value));
    }
}

void AgentTest::coinSwitch_data()
{
    QTest::addColumn<CardChoice>("card");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("coin");
    QTest::addColumn<bool>("dual");
    QTest::newRow("XMR on AMD") << CardChoice::Amd << u" %coin:XMR!%pool:minergate!%wallet:4abc!%ddig:0!"_s
                                << true << u"XMR"_s << false;
    // The same payload as the row above; only the card decides. A refused row expects the coin the
    // rig started with, ETH.
    QTest::newRow("XMR on NVIDIA is refused")
        << CardChoice::Nvidia << u" %coin:XMR!%pool:minergate!%wallet:4abc!%ddig:0!"_s << false << u"ETH"_s
        << false;
    // The status and the settings use ZEC, whatever name the command used. With no ddig item sent,
    // the second coin is off.
    QTest::newRow("ZECN is ZEC") << CardChoice::Nvidia << u" %coin:ZECN!%pool:ZEC鱼池-cn!%wallet:t1abc!"_s
                                 << true << u"ZEC"_s << false;
    QTest::newRow("ETC with a second coin")
        << CardChoice::Amd
        << u" %coin:ETC!%pool:鱼池ETC!%wallet:0xabc!%ddig:1!%dcoin:DCR!%weight:40!%dwallet:Dsx!"_s << true
        << u"ETC"_s << true;
    // The switch itself is taken; only the wish for a second coin is dropped, and ddig then reads
    // as off although 1 was sent.
    QTest::newRow("second coin asked for ZEC stays off")
        << CardChoice::Amd
        << u" %coin:ZEC!%pool:ZEC鱼池-cn!%wallet:t1abc!%ddig:1!%dcoin:SC!%weight:30!%dwallet:x!"_s << true
        << u"ZEC"_s << false;
    QTest::newRow("unknown coin is refused")
        << CardChoice::Amd << u" %coin:DOGE!%pool:x!%wallet:y!"_s << false << u"ETH"_s << false;
}

void AgentTest::coinSwitch()
{
    QFETCH(CardChoice, card);
    QFETCH(QString, payload);
    QFETCH(bool, taken);
    QFETCH(QString, coin);
    QFETCH(bool, dual);
    RigSim sim(rigSetup(optionsFor(u"ETH"_s, card, false), 1), 0);
    const std::string before = sim.configLine();
    const auto items = parseItems(payload.toStdString());

    // An empty result means that the switch was made; a refusal returns something.
    QCOMPARE(sim.switchCoin(items).empty(), taken);
    QCOMPARE(fromStd(sim.coin().name), coin);
    QCOMPARE(sim.dualMining(), dual);
    if (!taken) {
        // A refusal must change nothing, so the whole record is compared and not just the coin.
        QCOMPARE(sim.configLine(), before);
        return;
    }
    // The command's pool goes into the mpool setting, as the operator's choice, and not into the
    // item for the pool in use.
    QCOMPARE(fromStd(sim.config(t::KeyMpool)), fromStd(findItem(items, "pool").value_or("")));
    QCOMPARE(fromStd(sim.config(t::KeyWallet)), fromStd(findItem(items, "wallet").value_or("")));
    QCOMPARE(sim.config(t::KeyDdig) == t::SwitchOn, dual);
    if (dual) {
        // The command names no pool for the second coin, so the rig has to find one for DCR by
        // itself; the weight is taken as sent.
        QCOMPARE(fromStd(sim.config(t::KeyDpool)), u"DCR-UU矿池"_s);
        QCOMPARE(fromStd(sim.config(t::KeyWeight)), u"40"_s);
    }
    // The new coin's rates, in its own unit.
    const MainCoin& info = sim.coin();
    const QString line = statusOf(sim, 10);
    QCOMPARE(captures(tagValue(line, u"GPU"_s), info.megaHash ? MegaHashPattern : HashPattern).size(),
             qsizetype(sim.gpus().size()));
    // The GPUs need new base rates from the new coin's range; rates kept from ETH would not fit
    // another unit.
    for (const GpuSim& gpu : sim.gpus())
        QVERIFY(gpu.baseRate >= info.minRate && gpu.baseRate <= info.maxRate);
}

// Names, identities and cards are stable per prefix and index, so a restarted
// agent brings back the same rigs.
void AgentTest::rigIdentity()
{
    AgentOptions options = optionsFor(u"ETH,XMR"_s, CardChoice::Mix, false);
    QCOMPARE(fromStd(rigSetup(options, 1).computerName), u"rig0001"_s);
    // The number is filled up to four digits but never cut: 1 gives rig0001 and 10000 gives
    // rig10000.
    QCOMPARE(fromStd(rigSetup(options, 10000).computerName), u"rig10000"_s);

    QSet<QString> pcids;
    QSet<QChar> ethCards;
    for (int index = 1; index <= 2000; ++index) {
        const RigSetup setup = rigSetup(options, index);
        const RigSetup again = rigSetup(options, index);
        QCOMPARE(setup.pcid, again.pcid);
        QCOMPARE(setup.card, again.card);
        pcids.insert(fromStd(setup.pcid));
        // With mixed cards an XMR rig still gets an 'A' card, in line with coinSwitch, where XMR
        // on NVIDIA is refused.
        if (setup.coin == "XMR")
            QCOMPARE(setup.card, 'A');
        else
            ethCards.insert(QChar::fromLatin1(setup.card));
    }
    // No two of the 2000 indexes may share a pcid.
    QCOMPARE(pcids.size(), 2000);
    // ETH rigs must come with both cards, or the mix would not be one.
    QCOMPARE(ethCards, (QSet<QChar>{u'A', u'N'}));

    AgentOptions other = options;
    other.namePrefix = "farm";
    // The prefix goes into the pcid, so two agents with different prefixes do not bring the same
    // rigs.
    QVERIFY(rigSetup(other, 1).pcid != rigSetup(options, 1).pcid);

    // XMR is still in the coin list, but with NVIDIA cards alone every index has to fall to ETH.
    options.card = CardChoice::Nvidia;
    for (int index = 1; index <= 20; ++index)
        QCOMPARE(rigSetup(options, index).coin, std::string("ETH"));
}
