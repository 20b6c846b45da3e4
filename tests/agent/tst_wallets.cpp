/*
 * Checks that the wallets the simulated rigs hand out are ones the monitor's own WalletCheck
 * accepts. The first test is table-driven: its data function turns the coin lists into rows of
 * coin, check, prefix and length, and the test runs walletFor over a fixed series of seeds for
 * each row. The second test goes one level up and reads the wallets back from the configuration of
 * built RigSim objects. Both choose the check for a second coin through checkOfSecond, so account
 * coins and address coins are told apart in one place.
 */
#include "tst_agent.h"

#include "agent/coins.h"
#include "agent/options.h"
#include "agent/rigsim.h"
#include "rigconfig/walletcheck.h"

#include <QSet>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
namespace t = agenttexts;

namespace {

enum class Check { Main, Second, Account };

// How the monitor judges a wallet of the coin (LBC and PASC: an account name).
bool monitorAccepts(Check check, const QString& coin, const QString& wallet)
{
    switch (check) {
    case Check::Main:
        return WalletCheck::isMainWallet(coin, wallet);
    case Check::Second:
        return WalletCheck::isSecondWallet(coin, wallet);
    case Check::Account:
        return WalletCheck::isPoolAccount(wallet);
    }
    // Reached only by a value outside the enumerators, which the cast from the table's int column
    // would allow; such a row then fails instead of passing.
    return false;
}

Check checkOfSecond(const SecondCoin& coin)
{
    return coin.account ? Check::Account : Check::Second;
}

// Gives 207 seeds, 7 edge values and 200 generated ones. The series is the same on each call, so a
// failing seed can be reproduced and the test may call this again just for the count.
std::vector<std::uint64_t> seeds()
{
    std::vector<std::uint64_t> out{
        0, 1, 2, 3, 0xFF, 0x8000000000000000ull, std::numeric_limits<std::uint64_t>::max()};
    std::uint64_t x = 0x243F6A8885A308D3ull;
    for (int i = 0; i < 200; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, which is well defined and part of the generator.
        // The odd increment and a multiplier of the form 4k+1 give it full period, so the 200
        // values do not repeat among themselves.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        out.push_back(x);
    }
    return out;
}

} // namespace

void AgentTest::walletsPassTheMonitor_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("length");
    for (const MainCoin& coin : mainCoins()) {
        const QString name = fromStd(coin.name);
        const QString prefix = name == u"ZEC"   ? u"t1"_s
                               : name == u"BTG" ? u"G"_s
                               : name == u"ETP" ? u"M"_s
                               : name == u"XMR" ? u"4"_s
                                                : u"0x"_s;
        // The order matters: ZEC and XMR are picked by name, then the 0x coins by their prefix,
        // which leaves 34 for BTG and ETP.
        const int length = name == u"ZEC" ? 35 : name == u"XMR" ? 95 : prefix == u"0x" ? 42 : 34;
        QTest::newRow(qPrintable(name)) << name << int(Check::Main) << prefix << length;
    }
    for (const SecondCoin& coin : secondCoins()) {
        const QString name = fromStd(coin.name);
        const QString prefix = coin.account ? u"farm"_s : name == u"DCR" ? u"Ds"_s : QString();
        // An account is "farm" and four digits, hence 8 characters.
        const int length = coin.account ? 8 : name == u"DCR" ? 35 : 76;
        QTest::newRow(qPrintable(name)) << name << int(checkOfSecond(coin)) << prefix << length;
    }
}

// Every address walletFor gives passes the monitor's check of its coin, the
// same seed gives the same address, and different seeds different ones.
void AgentTest::walletsPassTheMonitor()
{
    QFETCH(QString, coin);
    QFETCH(int, check);
    QFETCH(QString, prefix);
    QFETCH(int, length);
    const std::string name = coin.toStdString();
    QSet<QString> seen;
    int mixedCase = 0;
    for (const std::uint64_t seed : seeds()) {
        const QString wallet = fromStd(walletFor(name, seed));
        const QString label = coin + u" seed "_s + QString::number(seed) + u": "_s + wallet;
        QVERIFY2(monitorAccepts(Check(check), coin, wallet), qPrintable(label));
        QVERIFY2(wallet.startsWith(prefix) && wallet.size() == length, qPrintable(label));
        QCOMPARE(fromStd(walletFor(name, seed)), wallet);
        // Counts wallets with a capital somewhere and a lower-case letter after the first
        // character. The length check above has already returned on an empty wallet, which
        // sliced(1) could not take.
        if (wallet != wallet.toLower() && wallet.sliced(1) != wallet.sliced(1).toUpper())
            ++mixedCase;
        seen.insert(wallet);
    }
    const auto count = qsizetype(seeds().size());
    // With 207 seeds, at least 104 different accounts are needed; addresses must all differ.
    if (Check(check) == Check::Account) // four digits: few enough to repeat
        QVERIFY(seen.size() > count / 2);
    else
        QCOMPARE(seen.size(), count);
    // For 207 seeds the limit is 186, so 187 mixed-case wallets are needed. A few may lack a
    // capital by chance, as the hex digits can come out without letters.
    if (prefix == u"0x") // EIP-55 mixed case, not lower-case hex that passes unchecked
        QVERIFY2(mixedCase > count * 9 / 10, qPrintable(QString::number(mixedCase)));
    if (coin == u"SC") // lower-case hex
        QCOMPARE(mixedCase, 0);
}

// The configuration record of every simulated rig, single and dual, carries
// wallets the monitor accepts.
void AgentTest::rigRecordsPassTheMonitor()
{
    AgentOptions options;
    options.coins.clear();
    for (const MainCoin& coin : mainCoins())
        options.coins.push_back(std::string(coin.name));
    options.card = CardChoice::Amd;
    for (const bool dual : {false, true}) {
        options.dual = dual;
        QSet<QString> secondsSeen;
        for (int index = 1; index <= 120; ++index) {
            const RigSim sim(rigSetup(options, index), 0);
            const QString coin = fromStd(sim.coin().name);
            const QString wallet = fromStd(sim.config(t::KeyWallet));
            QVERIFY2(WalletCheck::isMainWallet(coin, wallet), qPrintable(coin + u": "_s + wallet));
            if (!sim.dualMining())
                continue;
            // The dual coin is looked up by the name in the record, so the pointer must be checked
            // before checkOfSecond uses the entry.
            const SecondCoin* second = findSecondCoin(sim.config(t::KeyDcoin));
            QVERIFY(second);
            const QString secondName = fromStd(second->name);
            const QString dwallet = fromStd(sim.config(t::KeyDwallet));
            QVERIFY2(monitorAccepts(checkOfSecond(*second), secondName, dwallet),
                     qPrintable(secondName + u": "_s + dwallet));
            secondsSeen.insert(secondName);
        }
        // Also proves that the skip above did not leave the dual pass empty: the 120 rigs together
        // must have used each second coin.
        if (dual)
            QCOMPARE(secondsSeen.size(), qsizetype(secondCoins().size()));
    }
}
