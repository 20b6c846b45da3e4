/*
 * Checks RigTableModel on top of a real registry that RigFarm feeds with link events. The model is
 * built before the rigs arrive, so rows, texts and ticks must follow from the registry's changes.
 * Tests hold on to a RigKey and ask rowOf() for its place, because sorting and removal move rows.
 * New figures are announced through dataChanged only once the event loop runs, so a test that
 * counts repaints has to flush or wait first. Where a QAbstractItemModelTester is attached, a
 * breach of Qt's model rules fails the test.
 */
#include "tst_rigtablemodel.h"

#include "console/rigtablemodel.h"
#include "console/tablevalues.h"
#include "rigfarm.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Range = QPair<int, int>;

// The first two arguments of dataChanged are the top left and bottom right index. Both ends are
// inclusive, so a single row 7 gives {7, 7}.
QList<Range> rangesOf(const QSignalSpy& spy)
{
    QList<Range> out;
    for (const QList<QVariant>& args : spy)
        out.append({args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row()});
    return out;
}

QList<RigKey> keysInRowOrder(const RigTableModel& model)
{
    QList<RigKey> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.keyAt(row));
    return out;
}

} // namespace

void RigTableModelTest::cellTexts_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dual hashrate whole") << "180.4|3520.1"
                                         << "" << false << int(RigTableModel::Speed) << "180.4|3520.1";
    QTest::newRow("coin then version") << "30"
                                       << "" << false << int(RigTableModel::Coin) << "ETH 3.2.1";
    // The rig still reports a speed of 30, but a state code takes its place in this column.
    QTest::newRow("stopped shows state") << "30"
                                         << "yjtzwk" << false << int(RigTableModel::Speed) << "已经停止挖矿";
    QTest::newRow("starting shows state") << "30"
                                          << "zzqd" << false << int(RigTableModel::Speed) << "正在启动";
    // With an empty speed the feed sends no figures at all. This column then says that it waits
    // for data, while the delay in the next row stays blank.
    QTest::newRow("no figures yet") << ""
                                    << "" << false << int(RigTableModel::Speed) << "等待数据";
    QTest::newRow("value not sent stays empty") << ""
                                                << "" << false << int(RigTableModel::Delay) << "";
    QTest::newRow("offline shows state") << "30"
                                         << "" << true << int(RigTableModel::Speed) << "断开连接";
    // Going offline replaces the text of the speed column but must not wipe the last GPU report.
    QTest::newRow("offline keeps last GPU text")
        << "30"
        << "" << true << int(RigTableModel::Gpu) << "GPU0[65℃,30.00Mh/s]";
}

void RigTableModelTest::cellTexts()
{
    QFETCH(QString, speed);
    QFETCH(QString, code);
    QFETCH(bool, offline);
    QFETCH(int, column);
    QFETCH(QString, expected);

    RigFarm farm;
    RigTableModel model(farm.registry);
    const RigKey key = farm.add({QStringLiteral("rig01"), QStringLiteral("ETH"), speed, code});
    if (offline)
        farm.disconnect(key);
    QCOMPARE(model.cellText(model.rowOf(key), column), expected);
    // Views read through data(), whose default role has to give the same text as cellText().
    QCOMPARE(model.data(model.index(model.rowOf(key), column)).toString(), expected);
}

void RigTableModelTest::dualValuesShownWhole()
{
    RigFarm farm;
    RigTableModel model(farm.registry);
    const RigKey key =
        farm.add(QStringLiteral("dual"), QStringLiteral("ETH"), QStringLiteral("180.4|3520.1"));
    // Each call sends a report with this one field. The speed checked below must therefore survive
    // three reports that do not carry it.
    farm.setField(key, StatusField::Shares, QStringLiteral("120|45"));
    farm.setField(key, StatusField::Rejected, QStringLiteral("1|0"));
    farm.setField(key, StatusField::Delay, QStringLiteral("35|48"));
    const int row = model.rowOf(key);
    QCOMPARE(model.cellText(row, RigTableModel::Speed), QStringLiteral("180.4|3520.1"));
    QCOMPARE(model.cellText(row, RigTableModel::Shares), QStringLiteral("120|45"));
    QCOMPARE(model.cellText(row, RigTableModel::Rejected), QStringLiteral("1|0"));
    QCOMPARE(model.cellText(row, RigTableModel::Delay), QStringLiteral("35|48"));
}

void RigTableModelTest::absurdValues_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sortsLast"); // no number at its start

    QString gpus;
    for (int i = 0; i < 10000; ++i)
        gpus += QStringLiteral("GPU%1[65℃,30.00Mh/s]").arg(i);
    QTest::newRow("letters in hashrate") << int(RigTableModel::Speed) << "fast|very" << true;
    // The leading 12.5 is enough to sort by, and it puts this rig above the other one, which
    // reports 10.
    QTest::newRow("number then letters") << int(RigTableModel::Speed) << "12.5 MH" << false;
    // All digits, yet far beyond the largest double of about 1.8e308, so it has to be treated as
    // no number.
    QTest::newRow("400-digit hashrate") << int(RigTableModel::Speed) << QString(400, u'9') << true;
    // sortsLast is read for the speed column only. In this row and those below it has no effect.
    QTest::newRow("10,000 GPUs") << int(RigTableModel::Gpu) << gpus << false;
    QTest::newRow("2 MB name") << int(RigTableModel::Miner) << QString(2 * 1024 * 1024, u'矿') << false;
    QTest::newRow("control characters") << int(RigTableModel::Miner) << "a\tb\x01" << false;
    QTest::newRow("escape sequences") << int(RigTableModel::Miner) << u"\x1b[2K\u009b31m\x7f"_s << false;
    QTest::newRow("long with escapes") << int(RigTableModel::Miner) << QString(300, u'\x1b') << false;
}

void RigTableModelTest::absurdValues()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(bool, sortsLast);

    RigFarm farm;
    RigTableModel model(farm.registry);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const RigKey odd = farm.add(QStringLiteral("odd"));
    farm.add(QStringLiteral("normal"), QStringLiteral("ETH"), QStringLiteral("10"));
    // Covers just the three columns that the rows use. Another column would fall through to the
    // miner field, so a new row may need a new case here.
    const auto field = column == RigTableModel::Speed ? StatusField::Speed
                       : column == RigTableModel::Gpu ? StatusField::Gpu
                                                      : StatusField::Miner;
    farm.setField(odd, field, value);

    const QString shown = model.data(model.index(model.rowOf(odd), column)).toString();
    QVERIFY(shown.size() <= MaxShownChars + 1);
    QVERIFY(!shown.isEmpty());
    for (QChar c : shown)
        QVERIFY(c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() >= 0xa0));

    // Sorting by the column still works; a hashrate that is no number goes
    // last and has no number to sort by.
    model.sort(column, Qt::DescendingOrder);
    QCOMPARE(model.rowCount(), 2);
    if (column == RigTableModel::Speed) {
        // The other rig has 10. In descending order 12.5 goes above it to row 0, while a value
        // without a number goes below it to row 1.
        QCOMPARE(model.keyAt(sortsLast ? 1 : 0), odd);
        QCOMPARE(model.data(model.index(model.rowOf(odd), column), RigTableModel::SortRole).isValid(),
                 !sortsLast);
    }
}

void RigTableModelTest::sorting_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("values");  // one per rig, in arrival order
    QTest::addColumn<QList<int>>("expected"); // arrival indexes, top to bottom

    const QStringList speeds = {u"9.5"_s, u"180.4|3520.1"_s, u"abc"_s, QString(), u"20"_s};
    // Indexes 0, 4 and 1 are 9.5, 20 and 180.4, so a dual value sorts by its first number. As
    // text, 180.4 would come first.
    QTest::newRow("speed ascending, garbage last")
        << int(RigTableModel::Speed) << int(Qt::AscendingOrder) << speeds << QList<int>{0, 4, 1, 2, 3};
    // Only the numbers turn round. The garbage and the empty value stay at the end, in arrival
    // order, in both directions.
    QTest::newRow("speed descending, garbage last")
        << int(RigTableModel::Speed) << int(Qt::DescendingOrder) << speeds << QList<int>{1, 4, 0, 2, 3};
    const QStringList names = {u"rig9"_s, QString(), u"rig10"_s, u"Rig1"_s};
    // The numbers inside count as numbers: 1, 9, 10, where plain text would put rig10 before rig9.
    // The empty name goes last.
    QTest::newRow("names by number inside")
        << int(RigTableModel::Miner) << int(Qt::AscendingOrder) << names << QList<int>{3, 0, 2, 1};
    QTest::newRow("names descending, empty last")
        << int(RigTableModel::Miner) << int(Qt::DescendingOrder) << names << QList<int>{2, 0, 3, 1};
    // Compared as text, 1000 would come before 50 and 999.
    QTest::newRow("shares as numbers") << int(RigTableModel::Shares) << int(Qt::AscendingOrder)
                                       << QStringList{u"1000"_s, u"999"_s, u"50|3"_s} << QList<int>{2, 1, 0};
}

void RigTableModelTest::sorting()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, values);
    QFETCH(QList<int>, expected);

    RigFarm farm;
    RigTableModel model(farm.registry);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<RigKey> arrival;
    for (const QString& value : values) {
        RigFarm::Rig rig{QStringLiteral("rig"), QStringLiteral("ETH"), QStringLiteral("1"), {}};
        if (column == RigTableModel::Miner)
            rig.miner = value;
        else if (column == RigTableModel::Speed)
            rig.speed = value;
        const RigKey key = farm.add(rig);
        // The feed reports a fixed share count for a new rig, so the wanted value has to follow in
        // a report of its own.
        if (column == RigTableModel::Shares)
            farm.setField(key, StatusField::Shares, value);
        arrival.append(key);
    }
    model.sort(column, Qt::SortOrder(order));
    QList<RigKey> want;
    for (int i : expected)
        want.append(arrival.at(i));
    QCOMPARE(keysInRowOrder(model), want);

    // Column -1 switches sorting off, and the rows must return to the order in which the rigs
    // arrived.
    model.sort(-1);
    QCOMPARE(keysInRowOrder(model), arrival);
}

void RigTableModelTest::selectionCommands_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("tick all") << QList<int>{1} << "all" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("untick all") << QList<int>{0, 4} << "none" << QList<int>{};
    QTest::newRow("invert some") << QList<int>{1, 3} << "invert" << QList<int>{0, 2, 4};
    QTest::newRow("invert none ticks all") << QList<int>{} << "invert" << QList<int>{0, 1, 2, 3, 4};
}

void RigTableModelTest::selectionCommands()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, command);
    QFETCH(QList<int>, expected);

    RigFarm farm;
    RigTableModel model(farm.registry);
    QList<RigKey> keys;
    for (int i = 0; i < 5; ++i)
        keys.append(farm.add(QStringLiteral("rig%1").arg(i)));
    // Ticks through setData() with the check state role, as a view does when a box is clicked.
    for (int row : ticked)
        QVERIFY(model.setData(model.index(row, RigTableModel::Tick), Qt::Checked, Qt::CheckStateRole));

    // Created after the ticks above, so that their signals are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    if (command == u"all")
        model.tickAll();
    else if (command == u"none")
        model.untickAll();
    else
        model.invertTicks();

    QList<RigKey> want;
    for (int row : expected)
        want.append(keys.at(row));
    // Nothing is sorted here, so row numbers equal arrival indexes and the keys come back in that
    // order.
    QCOMPARE(model.tickedKeys(), want);
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.data(model.index(row, 0), Qt::CheckStateRole).toInt(),
                 int(expected.contains(row) ? Qt::Checked : Qt::Unchecked));
    // One repaint of the tick column, however many rows.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, RigTableModel::Tick));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(4, RigTableModel::Tick));
}

void RigTableModelTest::deleteTickedOffline_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("offline");
    QTest::addColumn<QList<int>>("ticked");

    // Both conditions must hold: row 0 goes, while row 1 is ticked but online and stays with its
    // tick.
    QTest::newRow("one offline, one online") << 2 << QList<int>{0} << QList<int>{0, 1};
    QTest::newRow("offline but not ticked stays") << 3 << QList<int>{0, 2} << QList<int>{2};
    // Rows 5 to 9 go as one run. Row 4 just above them is ticked but online, which tests the edge
    // of the run.
    QTest::newRow("a block") << 12 << QList<int>{5, 6, 7, 8, 9} << QList<int>{4, 5, 6, 7, 8, 9};
    QList<int> every3rd;
    QList<int> all;
    for (int i = 0; i < 300; ++i) {
        all.append(i);
        // Picks 1, 4, 7 up to 298: 100 rigs with no two side by side, so each removal is a run of
        // a single row and 200 rows are left.
        if (i % 3 == 1)
            every3rd.append(i);
    }
    QTest::newRow("scattered over many rows") << 300 << every3rd << all;
}

void RigTableModelTest::deleteTickedOffline()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, offline);
    QFETCH(QList<int>, ticked);

    RigFarm farm;
    RigTableModel model(farm.registry);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<RigKey> keys;
    for (int i = 0; i < rows; ++i)
        keys.append(farm.add(QStringLiteral("rig%1").arg(i)));
    // An offline rig keeps its row, so i is still the right row number when the ticks are set
    // below.
    for (int i : offline)
        farm.disconnect(keys.at(i));
    for (int i : ticked)
        model.setTicked(i, true);

    QList<RigKey> remaining;
    QList<RigKey> remainingTicked;
    for (int i = 0; i < rows; ++i) {
        const bool goes = offline.contains(i) && ticked.contains(i);
        if (!goes) {
            remaining.append(keys.at(i));
            if (ticked.contains(i))
                remainingTicked.append(keys.at(i));
        }
    }

    // The return value is the number of rigs removed, for the scattered case 300 - 200 = 100.
    QCOMPARE(model.deleteTickedOffline(), rows - int(remaining.size()));
    QCOMPARE(keysInRowOrder(model), remaining);
    QCOMPARE(model.tickedKeys(), remainingTicked);
    // The rigs must leave the registry as well, not just the table.
    QCOMPARE(farm.registry.size(), int(remaining.size()));
    for (int i = 0; i < rows; ++i) {
        const bool kept = remaining.contains(keys.at(i));
        QCOMPARE(farm.registry.find(keys.at(i)) != nullptr, kept);
        // indexOf() gives -1 for a key that is gone, the same as rowOf(), so one comparison covers
        // kept and deleted rigs.
        QCOMPARE(model.rowOf(keys.at(i)), int(remaining.indexOf(keys.at(i))));
    }
}

void RigTableModelTest::updatesAreCoalesced_data()
{
    QTest::addColumn<QList<int>>("changedRows");
    QTest::addColumn<QList<Range>>("expected");

    // Adjacent rows share one signal: 2, 3 and 4 become {2, 4}, and 7 stands alone.
    QTest::newRow("two runs") << QList<int>{2, 3, 4, 7} << QList<Range>{{2, 4}, {7, 7}};
    // Eight of ten rows changed, in the runs 0 to 3, 5 to 6 and 8 to 9. One signal for the table
    // replaces the three.
    QTest::newRow("most rows: whole table") << QList<int>{0, 1, 2, 3, 5, 6, 8, 9} << QList<Range>{{0, 9}};
    QTest::newRow("one row") << QList<int>{9} << QList<Range>{{9, 9}};
}

void RigTableModelTest::updatesAreCoalesced()
{
    QFETCH(QList<int>, changedRows);
    QFETCH(QList<Range>, expected);

    RigFarm farm;
    RigTableModel model(farm.registry);
    QList<RigKey> keys;
    for (int i = 0; i < 10; ++i)
        keys.append(farm.add(QStringLiteral("rig%1").arg(i)));
    // Sends out whatever adding the rigs left pending, so that the spy below sees the reports
    // alone.
    model.flushUpdates();
    QList<RigKey> changing;
    for (int row : changedRows)
        changing.append(keys.at(row));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A burst of batches within one pass of the event loop repaints once.
    for (int i = 0; i < 3; ++i)
        farm.report(changing, QString::number(40 + i));
    // Nothing may be emitted while the batches are applied. The next line lets the event loop run
    // until the signals arrive.
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), int(expected.size()));
    QCOMPARE(rangesOf(changed), expected);
    // The three reports carry 40, 41 and 42, and the single repaint has to show the last.
    QCOMPARE(model.cellText(changedRows.first(), RigTableModel::Speed), QStringLiteral("42"));
}

void RigTableModelTest::ticksFollowRigs()
{
    RigFarm farm;
    RigTableModel model(farm.registry);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<RigKey> keys;
    // Speeds run from 0 to 50 in steps of 10, so descending order is the reverse of arrival.
    for (int i = 0; i < 6; ++i)
        keys.append(farm.add(QStringLiteral("rig%1").arg(i), QStringLiteral("ETH"), QString::number(10 * i)));
    model.setTicked(model.rowOf(keys[1]), true);
    model.setTicked(model.rowOf(keys[4]), true);

    model.sort(RigTableModel::Speed, Qt::DescendingOrder);
    farm.report(keys, QStringLiteral("5"));
    QTRY_COMPARE(model.cellText(0, RigTableModel::Speed), QStringLiteral("5"));
    // Ticked keys come in row order: the rig that had 40 before the one that had 10. Equal speeds
    // of 5 must not throw the rows back into arrival order.
    QCOMPARE(model.tickedKeys(), (QList<RigKey>{keys[4], keys[1]}));

    // A rig that goes offline keeps its row and its tick; a new rig joins at the end.
    farm.disconnect(keys[4]);
    QCOMPARE(model.rowCount(), 6);
    QVERIFY(model.isTicked(model.rowOf(keys[4])));
    const RigKey late = farm.add(QStringLiteral("late"));
    // The new rig reports 30 against 5 for the others, yet it is not sorted in at the top.
    QCOMPARE(model.keyAt(model.rowCount() - 1), late);

    // Removed from the registry by someone else: only its row goes.
    farm.disconnect(keys[1]);
    QVERIFY(farm.registry.remove(keys[1]));
    QCOMPARE(model.rowOf(keys[1]), -1);
    // The tick of the removed rig goes with its row, and the other tick is untouched.
    QCOMPARE(model.tickedKeys(), QList<RigKey>{keys[4]});
    // A removal shifts the rows below it, so the lookups from key to row and from row to key must
    // still agree for each row.
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.rowOf(model.keyAt(row)), row);
}
