// What a rig earns and when it pays back, from the figures as the window
// holds them: missing figures stay missing, nothing divides by zero.

#include "tst_profitcalculator.h"

#include "profit/profitcalculator.h"

#include <QTest>
#include <QVariant>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace ProfitCalculator;

// Registers the coin with Qt's meta-type system, by whose type ids addColumn and QFETCH store and
// check a column's cells.
Q_DECLARE_METATYPE(CalculatorCoin)

namespace {
// A null QVariant is a figure the service did not give.
std::optional<double> figure(const QVariant& value)
{
    // A NaN inside a QVariant is not null, so it passes through here as a figure; the "price not a
    // number" row relies on that to reach the calculator.
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}
// Takes the values in the order ZEC, ETH, ETC. QVariantList::value() gives a null QVariant past
// the end, so a short list means missing figures, not an out-of-range access.
PerCoin perCoin(const QVariantList& values)
{
    return {figure(values.value(0)), figure(values.value(1)), figure(values.value(2))};
}

// Shares to two decimals, so the table reads as the bars look.
QList<double> rounded(const std::array<double, 3>& shares)
{
    // The lists are compared element by element, so the rounded share has to be the very double of
    // the literal: 30 ÷ 68 = 0.4412 becomes 44 ÷ 100, which is the same double as 0.44.
    QList<double> out;
    for (double share : shares)
        out << std::round(share * 100) / 100;
    return out;
}
} // namespace

// Each row is one rig mining one coin, with the texts its two bars must show. Yield and price are
// QVariants so that a row can leave either of them out; the other inputs are plain numbers.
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

    // Default-constructed and therefore null: figure() turns it into an empty optional.
    const QVariant none;
    // 1087 Sol/s are 1.087 Ksol/s: 1.087 × 0.02 × 300 = 6.522 a day; power
    // 850 W × 24 h = 20.4 kW·h × 0.1 = 2.04; 752 ÷ 4.482 = 167.8 days.
    QTest::newRow("ZEC counts Ksol/s") << CalculatorCoin::Zec << 1087.0 << QVariant(0.02) << QVariant(300.0)
                                       << 850.0 << 0.1 << 752.0 << u"ZEC: USDT 6.52"_s << u"ZEC: 167.8 天"_s;
    // 68 × 0.004 × 250 = 68 a day; 820 W: 19.68 × 0.5 = 9.84; 752 ÷ 58.16.
    QTest::newRow("ETH counts Mh/s") << CalculatorCoin::Eth << 68.0 << QVariant(0.004) << QVariant(250.0)
                                     << 820.0 << 0.5 << 752.0 << u"ETH: USDT 68.00"_s << u"ETH: 12.9 天"_s;
    // 100 × 0.03 × 10 = 30 a day with nothing off for power, and 1500 ÷ 30 = 50 days. A price of
    // zero is a figure, not a missing one.
    QTest::newRow("no electricity price")
        << CalculatorCoin::Etc << 100.0 << QVariant(0.03) << QVariant(10.0) << 800.0 << 0.0 << 1500.0
        << u"ETC: USDT 30.00"_s << u"ETC: 50.0 天"_s;
    // 0 ÷ 30 is a true payback of zero days, which is why rig() accepts days equal to 0.
    QTest::newRow("rig that cost nothing") << CalculatorCoin::Etc << 100.0 << QVariant(0.03) << QVariant(10.0)
                                           << 800.0 << 0.0 << 0.0 << u"ETC: USDT 30.00"_s << u"ETC: 0.0 天"_s;
    // 10 × 0.25 × 12 = 30 a day against 1000 W × 24 h × 1.25 = 30: it never pays back.
    QTest::newRow("output equals electricity")
        << CalculatorCoin::Etc << 10.0 << QVariant(0.25) << QVariant(12.0) << 1000.0 << 1.25 << 1500.0
        << u"ETC: USDT 30.00"_s << u"ETC: 无法回本"_s;
    // 68 a day against 19.68 kW·h × 5 = 98.4 of power. The loss must be told in words, not as a
    // negative number of days.
    QTest::newRow("output below electricity")
        << CalculatorCoin::Eth << 68.0 << QVariant(0.004) << QVariant(250.0) << 820.0 << 5.0 << 752.0
        << u"ETH: USDT 68.00"_s << u"ETH: 无法回本"_s;
    // An output of zero is known, so it reads 0.00 and not "-"; the power still costs 2.04 a day,
    // so nothing is left to pay the rig back.
    QTest::newRow("no hashrate") << CalculatorCoin::Zec << 0.0 << QVariant(0.02) << QVariant(300.0) << 850.0
                                 << 0.1 << 752.0 << u"ZEC: USDT 0.00"_s << u"ZEC: 无法回本"_s;
    // With output and power both zero, dividing 752 by the profit would give infinity; the row
    // expects the same text as for a loss.
    QTest::newRow("no hashrate, no power")
        << CalculatorCoin::Zec << 0.0 << QVariant(0.02) << QVariant(300.0) << 0.0 << 0.1 << 752.0
        << u"ZEC: USDT 0.00"_s << u"ZEC: 无法回本"_s;
    // A profit too small to tell from nothing: not "inf 天".
    QTest::newRow("vanishing profit") << CalculatorCoin::Eth << 1.0 << QVariant(1e-150) << QVariant(1e-150)
                                      << 0.0 << 0.0 << 1e9 << u"ETH: USDT 0.00"_s << u"ETH: 无法回本"_s;
    // Without a price neither text can be worked out, and both must say so with "-"; a 0.00 here
    // would pass for a real result.
    QTest::newRow("price missing") << CalculatorCoin::Zec << 1087.0 << QVariant(0.02) << none << 850.0 << 0.1
                                   << 752.0 << u"ZEC: USDT -"_s << u"ZEC: -"_s;
    QTest::newRow("yield missing") << CalculatorCoin::Etc << 100.0 << none << QVariant(10.0) << 800.0 << 0.1
                                   << 1500.0 << u"ETC: USDT -"_s << u"ETC: -"_s;
    // NaN slips past the null test in figure(), so the calculation itself has to treat it as
    // missing.
    QTest::newRow("price not a number") << CalculatorCoin::Eth << 68.0 << QVariant(0.004)
                                        << QVariant(std::numeric_limits<double>::quiet_NaN()) << 820.0 << 0.1
                                        << 752.0 << u"ETH: USDT -"_s << u"ETH: -"_s;
    // A negative yield makes no sense as a figure and has to end as missing, not as an output
    // below zero.
    QTest::newRow("negative yield") << CalculatorCoin::Eth << 68.0 << QVariant(-0.004) << QVariant(250.0)
                                    << 820.0 << 0.1 << 752.0 << u"ETH: USDT -"_s << u"ETH: -"_s;
}

// Follows one rig through the calculator: the daily output feeds both its own text and the
// payback, so a missing output must carry on into the second result. A payback given in days must
// also be finite and not negative.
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
    // The namespace is spelled out because the fetched string named payback hides the function.
    const Payback days = ProfitCalculator::payback(rigCost, daily, electricityCost(watts, kwhPrice));
    QCOMPARE(paybackText(coin, days), payback);
    if (days.kind == Payback::Kind::Days)
        QVERIFY(days.days >= 0 && std::isfinite(days.days));
}

// A week counts 7 days and a month 30: 2.5 × 7 = 17.5 and 2.5 × 30 = 75.
void ProfitCalculatorTest::incomes()
{
    // Inside this member function the plain name would find the test slot, so the call needs its
    // namespace.
    const Incomes sums = ProfitCalculator::incomes(2.5);
    QCOMPARE(sums.day, 2.5);
    QCOMPARE(sums.week, 17.5);
    QCOMPARE(sums.month, 75.0);
}

// Prices show two decimals, yields eight, followed by the coin and its unit: KSol for ZEC, MHash
// for ETH and ETC.
void ProfitCalculatorTest::figureTexts_data()
{
    QTest::addColumn<CalculatorCoin>("coin");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("yield");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("yieldText");

    // Both figures need rounding: 289.574 goes down to 289.57, and 0.000123456789 goes up to
    // 0.00012346 at the eighth decimal.
    QTest::newRow("ZEC") << CalculatorCoin::Zec << QVariant(289.574) << QVariant(0.000123456789)
                         << u"USDT 289.57"_s << u"0.00012346 ZEC/KSol"_s;
    // 1234.5 is padded to two decimals and gets no thousands separator.
    QTest::newRow("ETH") << CalculatorCoin::Eth << QVariant(1234.5) << QVariant(0.00393982)
                         << u"USDT 1234.50"_s << u"0.00393982 ETH/MHash"_s;
    QTest::newRow("ETC") << CalculatorCoin::Etc << QVariant(15.0) << QVariant(0.03125771) << u"USDT 15.00"_s
                         << u"0.03125771 ETC/MHash"_s;
    // A missing figure is a bare dash, without the currency or the unit.
    QTest::newRow("missing") << CalculatorCoin::Etc << QVariant() << QVariant() << u"-"_s << u"-"_s;
}

void ProfitCalculatorTest::figureTexts()
{
    QFETCH(CalculatorCoin, coin);
    QFETCH(QVariant, price);
    QFETCH(QVariant, yield);
    QFETCH(QString, priceText);
    QFETCH(QString, yieldText);
    // Qualified here and in the next check, since the fetched strings bear the names of the
    // functions.
    QCOMPARE(ProfitCalculator::priceText(figure(price)), priceText);
    QCOMPARE(ProfitCalculator::yieldText(coin, figure(yield)), yieldText);
}

// A box gives a figure if it holds one finite number that is not negative; whatever else is typed
// must come back empty and not as zero.
void ProfitCalculatorTest::enteredFigure_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("figure"); // null: no figure

    QTest::newRow("whole") << u"752"_s << QVariant(752.0);
    QTest::newRow("decimal, spaces around") << u" 0.45 "_s << QVariant(0.45);
    // Zero has to stay apart from an empty box: free power or an idle rig is a valid entry.
    QTest::newRow("zero") << u"0"_s << QVariant(0.0);
    // Still below the largest double, about 1.8e308, unlike the 1e400 further down.
    QTest::newRow("huge but finite") << u"1e300"_s << QVariant(1e300);
    QTest::newRow("empty") << QString() << QVariant();
    QTest::newRow("blank") << u"   "_s << QVariant();
    QTest::newRow("negative") << u"-5"_s << QVariant();
    QTest::newRow("nan") << u"nan"_s << QVariant();
    QTest::newRow("inf") << u"inf"_s << QVariant();
    QTest::newRow("beyond a double") << u"1e400"_s << QVariant();
    QTest::newRow("words") << u"十二"_s << QVariant();
    // The comma is no decimal point here; the text must be refused, not read as 45 or cut to 0.
    QTest::newRow("comma decimal") << u"0,45"_s << QVariant();
}

void ProfitCalculatorTest::enteredFigure()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, figure);
    // The leading :: reaches the helper, which the fetched variable of the same name hides.
    // Comparing optionals tells an empty result from a zero.
    QCOMPARE(ProfitCalculator::enteredFigure(typed), ::figure(figure));
}

// Rows alter the boxes by index: 0 is the cost, 1 the electricity price, 2 to 4 the power and 5 to
// 7 the hashrates.
void ProfitCalculatorTest::calculate_data()
{
    // The rig's boxes as typed: cost, electricity price, then power and
    // hashrate per coin (ZEC, ETH, ETC); the fetched prices and yields.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QVariantList>("prices");
    QTest::addColumn<QVariantList>("yields");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("bars"); // output bars, then payback bars
    // Each share is a bar's part of the longest one: 6.522 ÷ 68 = 0.096, shown as 0.1. When ETH
    // has no price, ETC's 30 becomes the longest and ZEC's share grows to 6.522 ÷ 30 = 0.22.
    QTest::addColumn<QList<double>>("outputShares");
    QTest::addColumn<QList<double>>("paybackShares");
    QTest::addColumn<QStringList>("notes");

    const QVariantList prices{300.0, 250.0, 10.0};
    const QVariantList yields{0.02, 0.004, 0.03};
    const QStringList rig{u"752"_s, u"0.1"_s, u"850"_s, u"820"_s, u"800"_s, u"1087"_s, u"68"_s, u"100"_s};
    // ZEC 1.087 × 0.02 × 300 = 6.522, less 2.04 of power: 167.8 days;
    // ETH 68, less 1.968: 11.4 days; ETC 30, less 1.92: 26.8 days.
    QTest::newRow("every figure") << rig << prices << yields << QStringList()
                                  << QStringList{u"ZEC: USDT 6.52"_s,  u"ETH: USDT 68.00"_s,
                                                 u"ETC: USDT 30.00"_s, u"ZEC: 167.8 天"_s,
                                                 u"ETH: 11.4 天"_s,    u"ETC: 26.8 天"_s}
                                  << QList<double>{0.1, 1.0, 0.44} << QList<double>{1.0, 0.07, 0.16}
                                  << QStringList();
    // A coin without a price: "-" and a short bar, and the reason below.
    QTest::newRow("one price missing")
        << rig << QVariantList{300.0, QVariant(), 10.0} << QVariantList{0.02, QVariant(), 0.03}
        << QStringList() << QStringList{u"ZEC: USDT 6.52"_s, u"ETH: USDT -"_s, u"ETC: USDT 30.00"_s,
                                        u"ZEC: 167.8 天"_s,  u"ETH: -"_s,      u"ETC: 26.8 天"_s}
        << QList<double>{0.22, 0.0, 1.0} << QList<double>{1.0, 0.0, 0.16}
        << QStringList{u"ETH无法计算：没有币价、没有理论收益"_s};
    // Power dearer than the output: never pays back, a full bar.
    QStringList dear = rig;
    // ZEC's 20.4 kW·h now cost 2040 a day against 6.52 earned. The output bars stay as in the
    // first row, as they leave the power bill out.
    dear[1] = u"100"_s;
    QTest::newRow("power dearer than output")
        << dear << prices << yields << QStringList()
        << QStringList{u"ZEC: USDT 6.52"_s, u"ETH: USDT 68.00"_s, u"ETC: USDT 30.00"_s,
                       u"ZEC: 无法回本"_s,  u"ETH: 无法回本"_s,   u"ETC: 无法回本"_s}
        << QList<double>{0.1, 1.0, 0.44} << QList<double>{1.0, 1.0, 1.0} << QStringList();
    // Nothing mined at all: zero outputs, no division by zero.
    QStringList idle = rig;
    // The boxes hold valid zeros, so none is reported missing; the largest output is then 0, and
    // the shares must be 0 too, not 0 ÷ 0.
    idle[5] = idle[6] = idle[7] = u"0"_s;
    idle[2] = idle[3] = idle[4] = u"0"_s;
    QTest::newRow("zero hashrates and power")
        << idle << prices << yields << QStringList()
        << QStringList{u"ZEC: USDT 0.00"_s, u"ETH: USDT 0.00"_s, u"ETC: USDT 0.00"_s,
                       u"ZEC: 无法回本"_s,  u"ETH: 无法回本"_s,  u"ETC: 无法回本"_s}
        << QList<double>{0.0, 0.0, 0.0} << QList<double>{1.0, 1.0, 1.0} << QStringList();
    // Huge figures: a power bill beyond any output never pays back, and
    // nothing reads "inf".
    QStringList huge = rig;
    // 1e300 W make a bill of 2.4e297 a day, huge but still within a double.
    huge[0] = huge[2] = huge[3] = huge[4] = u"1e300"_s;
    QTest::newRow("huge cost and power")
        << huge << prices << yields << QStringList()
        << QStringList{u"ZEC: USDT 6.52"_s, u"ETH: USDT 68.00"_s, u"ETC: USDT 30.00"_s,
                       u"ZEC: 无法回本"_s,  u"ETH: 无法回本"_s,   u"ETC: 无法回本"_s}
        << QList<double>{0.1, 1.0, 0.44} << QList<double>{1.0, 1.0, 1.0} << QStringList();
    // Empty, negative and "nan" boxes are named; nothing is computed.
    QStringList incomplete = rig;
    incomplete[0] = QString();
    incomplete[1] = u"-0.1"_s;
    incomplete[6] = u"nan"_s;
    // One unusable box blanks all three coins, even ZEC, whose own power and hashrate are fine.
    // The boxes are named in their order, and the notes stay empty.
    QTest::newRow("boxes without a figure")
        << incomplete << prices << yields << QStringList{u"整机成本"_s, u"电费价格"_s, u"ETH整机算力"_s}
        << QStringList{u"ZEC: USDT -"_s, u"ETH: USDT -"_s, u"ETC: USDT -"_s,
                       u"ZEC: -"_s,      u"ETH: -"_s,      u"ETC: -"_s}
        << QList<double>{0.0, 0.0, 0.0} << QList<double>{0.0, 0.0, 0.0} << QStringList();
}

void ProfitCalculatorTest::calculate()
{
    QFETCH(QStringList, boxes);
    QFETCH(QVariantList, prices);
    QFETCH(QVariantList, yields);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, bars);
    QFETCH(QList<double>, outputShares);
    QFETCH(QList<double>, paybackShares);
    QFETCH(QStringList, notes);

    // The boxes are taken by fixed index, so each row has to supply all eight.
    const RigEntries entries{
        boxes[0], boxes[1], {boxes[2], boxes[3], boxes[4]}, {boxes[5], boxes[6], boxes[7]}};
    const RigResult result = ProfitCalculator::calculate(entries, perCoin(prices), perCoin(yields));
    QCOMPARE(result.missing, missing);
    QStringList shown;
    // Two passes, so that the three outputs come before the three paybacks, as in the bars column.
    for (CalculatorCoin c : CalculatorCoins)
        shown << outputText(c, result.outputs[coinIndex(c)]);
    for (CalculatorCoin c : CalculatorCoins)
        shown << paybackText(c, result.paybacks[coinIndex(c)]);
    QCOMPARE(shown, bars);
    QCOMPARE(rounded(result.outputShares), outputShares);
    QCOMPARE(rounded(result.paybackShares), paybackShares);
    QCOMPARE(result.notes, notes);
}

void ProfitCalculatorTest::currentIncomes()
{
    // A box without a number is no hashrate; a coin without a yield has no income.
    const PerCoin daily = ProfitCalculator::currentIncomes({u"1087"_s, u"abc"_s, u"100"_s},
                                                           {300.0, 250.0, 10.0}, {0.02, 0.004, std::nullopt});
    // The fallback of -1 makes a missing income fail the comparison without reading an empty
    // optional. For ETH, "abc" counts as 0 and earns 0.0, whereas calculate() reports such a box
    // as missing.
    QCOMPARE(daily[0].value_or(-1), 1.087 * 0.02 * 300);
    QCOMPARE(daily[1].value_or(-1), 0.0);
    QVERIFY(!daily[2]);
}
