// What a rig earns and when it pays back, from the figures as the window
// holds them: missing figures stay missing, nothing divides by zero.

#include "tst_profitcalculator.h"

#include "profit/profitcalculator.h"

#include <QTest>
#include <QVariant>

#include <limits>

using namespace Qt::StringLiterals;
using namespace ProfitCalculator;

Q_DECLARE_METATYPE(CalculatorCoin)

namespace {
// A null QVariant is a figure the service did not give.
std::optional<double> figure(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}
} // namespace

void ProfitCalculatorTest::rig_data()
{
    QTest::addColumn<CalculatorCoin>("coin");
    QTest::addColumn<double>("hashrate"); // Sol/s for ZEC, Mh/s for ETH and ETC
    QTest::addColumn<QVariant>("yield");  // coin per unit and day
    QTest::addColumn<QVariant>("price");  // USD
    QTest::addColumn<double>("watts");
    QTest::addColumn<double>("kwhPrice");
    QTest::addColumn<double>("rigCost");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("payback");

    const QVariant none;
    // 1087 Sol/s are 1.087 Ksol/s: 1.087 × 0.02 × 300 = 6.522 a day; power
    // 850 W × 24 h = 20.4 kW·h × 0.1 = 2.04; 752 ÷ 4.482 = 167.8 days.
    QTest::newRow("ZEC counts Ksol/s") << CalculatorCoin::Zec << 1087.0 << QVariant(0.02) << QVariant(300.0)
                                       << 850.0 << 0.1 << 752.0 << u"ZEC: USDT 6.52"_s << u"ZEC: 167.8 天"_s;
    // 68 × 0.004 × 250 = 68 a day; 820 W: 19.68 × 0.5 = 9.84; 752 ÷ 58.16.
    QTest::newRow("ETH counts Mh/s") << CalculatorCoin::Eth << 68.0 << QVariant(0.004) << QVariant(250.0)
                                     << 820.0 << 0.5 << 752.0 << u"ETH: USDT 68.00"_s << u"ETH: 12.9 天"_s;
    QTest::newRow("no electricity price")
        << CalculatorCoin::Etc << 100.0 << QVariant(0.03) << QVariant(10.0) << 800.0 << 0.0 << 1500.0
        << u"ETC: USDT 30.00"_s << u"ETC: 50.0 天"_s;
    QTest::newRow("rig that cost nothing") << CalculatorCoin::Etc << 100.0 << QVariant(0.03) << QVariant(10.0)
                                           << 800.0 << 0.0 << 0.0 << u"ETC: USDT 30.00"_s << u"ETC: 0.0 天"_s;
    // 10 × 0.25 × 12 = 30 a day against 1000 W × 24 h × 1.25 = 30: it never pays back.
    QTest::newRow("output equals electricity")
        << CalculatorCoin::Etc << 10.0 << QVariant(0.25) << QVariant(12.0) << 1000.0 << 1.25 << 1500.0
        << u"ETC: USDT 30.00"_s << u"ETC: 无法回本"_s;
    QTest::newRow("output below electricity")
        << CalculatorCoin::Eth << 68.0 << QVariant(0.004) << QVariant(250.0) << 820.0 << 5.0 << 752.0
        << u"ETH: USDT 68.00"_s << u"ETH: 无法回本"_s;
    QTest::newRow("no hashrate") << CalculatorCoin::Zec << 0.0 << QVariant(0.02) << QVariant(300.0) << 850.0
                                 << 0.1 << 752.0 << u"ZEC: USDT 0.00"_s << u"ZEC: 无法回本"_s;
    QTest::newRow("no hashrate, no power")
        << CalculatorCoin::Zec << 0.0 << QVariant(0.02) << QVariant(300.0) << 0.0 << 0.1 << 752.0
        << u"ZEC: USDT 0.00"_s << u"ZEC: 无法回本"_s;
    // A profit too small to tell from nothing: not "inf 天".
    QTest::newRow("vanishing profit") << CalculatorCoin::Eth << 1.0 << QVariant(1e-150) << QVariant(1e-150)
                                      << 0.0 << 0.0 << 1e9 << u"ETH: USDT 0.00"_s << u"ETH: 无法回本"_s;
    QTest::newRow("price missing") << CalculatorCoin::Zec << 1087.0 << QVariant(0.02) << none << 850.0 << 0.1
                                   << 752.0 << u"ZEC: USDT -"_s << u"ZEC: -"_s;
    QTest::newRow("yield missing") << CalculatorCoin::Etc << 100.0 << none << QVariant(10.0) << 800.0 << 0.1
                                   << 1500.0 << u"ETC: USDT -"_s << u"ETC: -"_s;
    QTest::newRow("price not a number") << CalculatorCoin::Eth << 68.0 << QVariant(0.004)
                                        << QVariant(std::numeric_limits<double>::quiet_NaN()) << 820.0 << 0.1
                                        << 752.0 << u"ETH: USDT -"_s << u"ETH: -"_s;
    QTest::newRow("negative yield") << CalculatorCoin::Eth << 68.0 << QVariant(-0.004) << QVariant(250.0)
                                    << 820.0 << 0.1 << 752.0 << u"ETH: USDT -"_s << u"ETH: -"_s;
}

void ProfitCalculatorTest::rig()
{
    QFETCH(CalculatorCoin, coin);
    QFETCH(double, hashrate);
    QFETCH(QVariant, yield);
    QFETCH(QVariant, price);
    QFETCH(double, watts);
    QFETCH(double, kwhPrice);
    QFETCH(double, rigCost);
    QFETCH(QString, output);
    QFETCH(QString, payback);

    const std::optional<double> daily = dailyOutput(coin, hashrate, figure(yield), figure(price));
    QCOMPARE(outputText(coin, daily), output);
    const Payback days = ProfitCalculator::payback(rigCost, daily, electricityCost(watts, kwhPrice));
    QCOMPARE(paybackText(coin, days), payback);
    if (days.kind == Payback::Kind::Days)
        QVERIFY(days.days >= 0 && std::isfinite(days.days));
}

void ProfitCalculatorTest::incomes()
{
    const Incomes sums = ProfitCalculator::incomes(2.5);
    QCOMPARE(sums.day, 2.5);
    QCOMPARE(sums.week, 17.5);
    QCOMPARE(sums.month, 75.0);
}

void ProfitCalculatorTest::figureTexts_data()
{
    QTest::addColumn<CalculatorCoin>("coin");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("yield");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("yieldText");

    QTest::newRow("ZEC") << CalculatorCoin::Zec << QVariant(289.574) << QVariant(0.000123456789)
                         << u"USDT 289.57"_s << u"0.00012346 ZEC/KSol"_s;
    QTest::newRow("ETH") << CalculatorCoin::Eth << QVariant(1234.5) << QVariant(0.00393982)
                         << u"USDT 1234.50"_s << u"0.00393982 ETH/MHash"_s;
    QTest::newRow("ETC") << CalculatorCoin::Etc << QVariant(15.0) << QVariant(0.03125771) << u"USDT 15.00"_s
                         << u"0.03125771 ETC/MHash"_s;
    QTest::newRow("missing") << CalculatorCoin::Etc << QVariant() << QVariant() << u"-"_s << u"-"_s;
}

void ProfitCalculatorTest::figureTexts()
{
    QFETCH(CalculatorCoin, coin);
    QFETCH(QVariant, price);
    QFETCH(QVariant, yield);
    QFETCH(QString, priceText);
    QFETCH(QString, yieldText);
    QCOMPARE(ProfitCalculator::priceText(figure(price)), priceText);
    QCOMPARE(ProfitCalculator::yieldText(coin, figure(yield)), yieldText);
}
