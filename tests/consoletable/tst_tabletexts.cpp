/*
 * Compares the texts shown around the rig table with fixed strings: number formatting, hashrate
 * totals per coin, the tooltip HTML and search results. Each test fills its own RigFarm, whose
 * registry feeds a FarmTotals, a RigTableModel or rigTooltipHtml, so no rig data passes between
 * tests. Formatting and search are data-driven, with the _data slot supplying rows to the slot of
 * the same name. Coalesced totals arrive through the event loop and have to be waited for; the
 * other results are read directly.
 */
#include "tst_tabletexts.h"

#include "console/rigsearch.h"
#include "console/rigtablemodel.h"
#include "console/rigtooltip.h"
#include "console/statustotals.h"
#include "rigfarm.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Matches the coin exactly, case included. An unknown coin gives a null string, which fails the
// comparison with the expected total.
QString panelText(const FarmTotals& totals, const QString& coin)
{
    for (const CoinPanel& panel : StatusTotals::coinPanels()) {
        if (panel.coin == coin)
            return totals.totalText(panel);
    }
    return {};
}

} // namespace

void TableTextsTest::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("one decimal") << 1234.5 << "1234.5";
    QTest::newRow("rounded to two") << 0.3333 << "0.33";
    QTest::newRow("rounds up") << 2.999 << "3";
    QTest::newRow("large, no exponent") << 12345678901.0 << "12345678901";
    // NaN, infinity and negative values are no usable hashrate and have to read as 0, not as nan,
    // inf or a number with a minus sign.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0";
    QTest::newRow("negative") << -3.0 << "0";
}

void TableTextsTest::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(StatusTotals::formatNumber(value), expected);
}

void TableTextsTest::farmTotals()
{
    RigFarm farm;
    farm.add(u"a"_s, u"ETH"_s, u"30"_s);
    farm.add(u"dual"_s, u"ETH"_s, u"100.5|2000"_s); // the main coin's part counts
    farm.add(u"c"_s, u"etc"_s, u"12"_s);
    farm.add(u"z"_s, u"ZEC"_s, u"300"_s);
    // A hashrate that is no number adds 0 to the BTG total, yet the rig still counts as online: a,
    // dual, c, z and b make the expected 5.
    farm.add(u"b"_s, u"BTG"_s, u"fast"_s);
    const RigKey gone = farm.add(u"x"_s, u"XMR"_s, u"500"_s);
    farm.disconnect(gone);

    // Made after the rigs, so the totals must be right from construction, without the event loop
    // running. ETH is 30 + 100.5 = 130.5, and the disconnected rig's 500 stays out of XMR.
    FarmTotals totals(farm.registry);
    QCOMPARE(totals.onlineText(), u"5"_s);
    QCOMPARE(panelText(totals, u"ZEC"_s), u"300 H/s"_s);
    QCOMPARE(panelText(totals, u"ETH"_s), u"130.5 Mh/s"_s);
    QCOMPARE(panelText(totals, u"ETC"_s), u"12 Mh/s"_s);
    QCOMPARE(panelText(totals, u"XMR"_s), u"0 H/s"_s);
    QCOMPARE(panelText(totals, u"ETP"_s), u"0 Mh/s"_s);
    QCOMPARE(panelText(totals, u"BTG"_s), u"0 H/s"_s);
    QCOMPARE(StatusTotals::runningSummary(totals.onlineCount()), u"正在运行，在线矿工数：5"_s);
}

void TableTextsTest::totalsWithNoneOnline()
{
    RigFarm farm;
    farm.disconnect(farm.add(u"a"_s, u"ETH"_s, u"30"_s));
    FarmTotals totals(farm.registry);
    QCOMPARE(totals.onlineText(), u"0"_s);
    QStringList texts;
    for (const CoinPanel& panel : StatusTotals::coinPanels())
        texts << totals.totalText(panel);
    QCOMPARE(texts, (QStringList{u"0 H/s"_s, u"0 Mh/s"_s, u"0 Mh/s"_s, u"0 H/s"_s, u"0 Mh/s"_s, u"0 H/s"_s}));
}

void TableTextsTest::totalsAreCoalesced()
{
    RigFarm farm;
    QList<RigKey> keys{farm.add(u"a"_s), farm.add(u"b"_s)};
    FarmTotals totals(farm.registry);
    QSignalSpy changed(&totals, &FarmTotals::changed);
    // The loop does not return to the event loop, so the spy must still read 0 after 20 rounds.
    // QTRY_COMPARE then runs events until the one collected signal comes; the total uses the last
    // round, 20 + 20 = 40.
    for (int i = 1; i <= 20; ++i)
        farm.report(keys, QString::number(i));
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(totals.total(u"eth"_s), 40.0);
}

void TableTextsTest::tooltipHtml()
{
    RigFarm farm;
    const RigKey key = farm.add(u"<b>x</b> & co"_s, u"ETH"_s, u"180.4|3520.1"_s);
    const QString html = rigTooltipHtml(*farm.registry.find(key));
    QVERIFY(html.contains(u"body {font-size: 9pt; color:black; font-family:\"宋体\",Verdana}"_s));
    QVERIFY(html.contains(
        u"h5 {font-size: 9pt; color:#ff9900; font-family:\"宋体\",Verdana; font-weight:bold}"_s));
    // The name holds markup characters and must be escaped; a raw tag would be parsed and vanish
    // from the lines read back below.
    QVERIFY(!html.contains(u"<b>x"_s));

    QTextDocument document;
    document.setHtml(html);
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty())
            lines << block.text();
    }
    QCOMPARE(lines, (QStringList{u"矿工：<b>x</b> & co"_s, u"总算力：180.4|3520.1"_s, u"Shares：100"_s,
                                 u"Rejected：1"_s, u"矿池延时：35ms"_s, u"版本及币种：3.2.1 ETH"_s}));

    // Labels in the heading colour and bold, values as plain body text.
    const QTextBlock first = document.begin();
    const QTextCharFormat label = first.begin().fragment().charFormat();
    QCOMPARE(label.foreground().color(), QColor(u"#ff9900"_s));
    QVERIFY(label.fontWeight() >= QFont::Bold);
    QTextFragment valuePart;
    // A fragment is a run of text in one format, so label and value are separate fragments of the
    // same line; the value is recognised by the rig name in it.
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text().contains(u"<b>"_s))
            valuePart = it.fragment();
    }
    QVERIFY(valuePart.isValid());
    QCOMPARE(valuePart.charFormat().foreground().color(), QColor(Qt::black));
    QVERIFY(valuePart.charFormat().fontWeight() < QFont::Bold);

    // A picture (the rig's recent hashrate) stands alone under the lines.
    document.setHtml(rigTooltipHtml(*farm.registry.find(key), u"data:image/png;base64,AAAA"_s));
    QStringList blocks;
    QRectF textBottom;
    QRectF picture;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            continue;
        blocks << block.text();
        const QRectF rect = document.documentLayout()->blockBoundingRect(block);
        // QTextDocument stands for an inline image with this character in the block's text. Text
        // blocks overwrite textBottom each time, so after the loop it holds the last line's
        // rectangle.
        if (block.text().contains(QChar::ObjectReplacementCharacter))
            picture = rect;
        else
            textBottom = rect;
    }
    QCOMPARE(blocks.size(), 7);
    QCOMPARE(blocks.last(), QString(QChar::ObjectReplacementCharacter));
    QCOMPARE(blocks.mid(0, 6), lines);
    // Below the last line, not beside it.
    QVERIFY2(picture.top() >= textBottom.bottom() - 1,
             qPrintable(QStringLiteral("%1 < %2").arg(picture.top()).arg(textBottom.bottom())));
}

void TableTextsTest::search_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("steps");        // f: find first, n: next
    QTest::addColumn<QStringList>("expected"); // row found, or the miss text

    const int miner = int(SearchField::Miner);
    const int coin = int(SearchField::Coin);
    // rigA1 and RIGA3 are rows 0 and 2. The third step runs off the end and reports a miss, after
    // which the fourth starts from the top and finds row 0 again.
    QTest::newRow("part of a name, any case, then past the end")
        << miner << "riga"
        << "fnnn" << QStringList{u"0"_s, u"2"_s, u"未找到"_s, u"0"_s};
    QTest::newRow("coin") << coin << "eth"
                          << "fnn" << QStringList{u"0"_s, u"2"_s, u"未找到"_s};
    QTest::newRow("nothing matches") << miner << "zzz"
                                     << "fn" << QStringList{u"没有查询到"_s, u"没有查询到"_s};
    // Blank text must match no row, although an empty string is contained in every name.
    QTest::newRow("blank text") << miner << "  "
                                << "f" << QStringList{u"没有查询到"_s};
    QTest::newRow("next without a search starts at the top") << miner << "rigb"
                                                             << "nn" << QStringList{u"1"_s, u"未找到"_s};
    QTest::newRow("miner field does not match coins") << miner << "zec"
                                                      << "f" << QStringList{u"没有查询到"_s};
}

void TableTextsTest::search()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, steps);
    QFETCH(QStringList, expected);

    RigFarm farm;
    RigTableModel model(farm.registry);
    farm.add(u"rigA1"_s, u"ETH"_s);
    farm.add(u"rigB2"_s, u"ZEC"_s);
    farm.add(u"RIGA3"_s, u"eth"_s);
    farm.add(u"x"_s, u"ETC"_s);

    // One RigSearch serves the whole step string because it remembers the last hit; a new one per
    // step would start at the top each time.
    RigSearch search(model);
    QStringList outcomes;
    for (QChar step : steps) {
        const SearchResult r = step == u'f' ? search.findFirst(SearchField(field), text)
                                            : search.findNext(SearchField(field), text);
        outcomes << (r.outcome == SearchOutcome::Found       ? QString::number(r.row)
                     : r.outcome == SearchOutcome::NoFurther ? u"未找到"_s
                                                             : u"没有查询到"_s);
    }
    QCOMPARE(outcomes, expected);
}

void TableTextsTest::searchFollowsTableOrder()
{
    RigFarm farm;
    RigTableModel model(farm.registry);
    const RigKey a = farm.add(u"rig1"_s);
    const RigKey b = farm.add(u"rig2"_s);
    const RigKey c = farm.add(u"rig3"_s);
    // Descending by name gives the rows rig3, rig2, rig1, so hits must come in that order and not
    // in the order of arrival.
    model.sort(RigTableModel::Miner, Qt::DescendingOrder);

    RigSearch search(model);
    QCOMPARE(model.keyAt(search.findFirst(SearchField::Miner, u"rig"_s).row), c);
    QCOMPARE(model.keyAt(search.findNext(SearchField::Miner, u"rig"_s).row), b);
    // The rig found last was deleted: the next search goes on from the top.
    model.setTicked(model.rowOf(b), true);
    // Deletion takes only rigs that are both ticked and disconnected, so both steps must come
    // before it. It returns the number of rigs removed.
    farm.disconnect(b);
    QCOMPARE(model.deleteTickedOffline(), 1);
    QCOMPARE(model.keyAt(search.findNext(SearchField::Miner, u"rig"_s).row), c);
    QCOMPARE(model.keyAt(search.findNext(SearchField::Miner, u"rig"_s).row), a);
}
