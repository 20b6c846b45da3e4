// What the 历史曲线 window shows, without the window: the span of each
// range, lines broken where nothing was recorded, the rig's figures, the
// CSV of what is shown, the event filter and the rig chooser's labels.

#include "history/historyview.h"
#include "history/historywindowtexts.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Minute = 60'000;
constexpr qint64 Step = 300'000;           // one 5-minute sample
// All times are qint64 milliseconds. At this size they still fit a double exactly (below 2^53), so
// they survive being stored as the x of a QPointF.
constexpr qint64 Base = 1'767'225'600'000; // 2026-01-01 00:00 UTC

using Segments = QList<QList<double>>; // the x of each segment's points, in steps from Base

// Reduces segments to something readable in a failure message: y is dropped and x becomes a step
// count, so a point at Base + 450 000 ms reads 1.5. An empty list of segments stays empty.
Segments shape(const QList<QList<QPointF>>& segments)
{
    Segments out;
    for (const QList<QPointF>& segment : segments) {
        QList<double> xs;
        for (const QPointF& point : segment)
            xs << double(qint64(point.x()) - Base) / double(Step);
        out << xs;
    }
    return out;
}

// Formats in the time zone of the machine running the test, so the CSV expectations hold in any
// zone as long as the export writes local time as well.
QString local(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Leaves tempMax at its default; a test that needs the hottest temperature sets it on the finished
// point. The product step * Step is computed in qint64, since Step is one.
RigPoint rigPoint(int step, double hashrate, QList<float> temps, qint64 accepted, qint64 rejected,
                  const QString& coin = u"ETH"_s)
{
    RigPoint point;
    point.startMs = Base + step * Step;
    point.coin = coin;
    point.unit = u"MH/s"_s;
    point.hashrate = hashrate;
    point.gpuTemps = std::move(temps);
    point.accepted = accepted;
    point.rejected = rejected;
    return point;
}

// An empty name also leaves the identity empty, which is how an event that belongs to no single
// rig is built.
HistoryEvent makeEvent(qint64 ms, HistoryEventKind kind, const QString& name, const QString& text)
{
    return {ms, name.isEmpty() ? QString() : u"pcid:"_s + name, name, kind, text};
}

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data is not a test itself:
// it fills the table of the slot with the matching name, which then runs once per row.
class HistoryViewTest : public QObject {
    Q_OBJECT
private slots:
    void gaps_data();
    void gaps();
    void spans_data();
    void spans();
    void farmLinesPerCoin();
    void rigLinesAndRejectedRate();
    void csvOfTheLines();
    void csvOfTheEvents();
    void eventFilter();
    void rigChoicesTellSameNamesApart();
};

void HistoryViewTest::gaps_data()
{
    QTest::addColumn<QList<double>>("steps"); // the points, in steps from Base, as the store sent them
    QTest::addColumn<Segments>("segments");

    QTest::newRow("none") << QList<double>{} << Segments{};
    QTest::newRow("one point") << QList<double>{0} << Segments{{0}};
    QTest::newRow("no gap") << QList<double>{0, 1, 2, 3} << Segments{{0, 1, 2, 3}};
    QTest::newRow("one interval missing") << QList<double>{0, 1, 3, 4} << Segments{{0, 1}, {3, 4}};
    QTest::newRow("a lone point between gaps")
        << QList<double>{0, 1, 5, 9, 10} << Segments{{0, 1}, {5}, {9, 10}};
    // Together with the "no gap" row this brackets the tolerance: a distance of 1 step keeps the
    // line joined, 1.5 steps (450 000 ms) already breaks it.
    QTest::newRow("half a step late is a gap") << QList<double>{0, 1.5} << Segments{{0}, {1.5}};
    // A clock that jumped back may leave rows out of order: the line still runs forward.
    QTest::newRow("out of order") << QList<double>{2, 0, 1, 5} << Segments{{0, 1, 2}, {5}};
}

void HistoryViewTest::gaps()
{
    QFETCH(QList<double>, steps);
    QFETCH(Segments, segments);
    QList<QPointF> points;
    // The product is taken before the cast to qint64, so 1.5 steps become 450 000 ms instead of
    // being cut to one step. The y is a constant because only the breaks matter here.
    for (double step : steps)
        points << QPointF(double(Base + qint64(step * Step)), 1.0);
    QCOMPARE(shape(splitAtGaps(points, Step)), segments);
}

void HistoryViewTest::spans_data()
{
    // The range travels through the table as an int and is cast back to HistoryRange in spans().
    QTest::addColumn<int>("range");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("customFrom");
    QTest::addColumn<qint64>("customTo");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");

    const qint64 now = Base + 10 * Minute + 30'000; // 00:10:30
    const qint64 end = Base + 11 * Minute;          // the running minute is in the span
    const qint64 hour = 60 * Minute;
    const qint64 day = 24 * hour;
    // The end is the next full minute and the start is counted back from that end, not from now:
    // at 00:10:30 the six hours run from 18:11 the day before to 00:11.
    QTest::newRow("6 h") << int(HistoryRange::Hours6) << now << 0LL << 0LL << end - 6 * hour << end;
    QTest::newRow("24 h") << int(HistoryRange::Hours24) << now << 0LL << 0LL << end - day << end;
    QTest::newRow("7 d") << int(HistoryRange::Days7) << now << 0LL << 0LL << end - 7 * day << end;
    QTest::newRow("30 d") << int(HistoryRange::Days30) << now << 0LL << 0LL << end - 30 * day << end;
    QTest::newRow("180 d") << int(HistoryRange::Days180) << now << 0LL << 0LL << end - 180 * day << end;
    // A now of exactly 00:00:00 still ends at 00:01, so the end is the minute rounded down plus
    // one. Plain rounding up would leave the end at 00:00 and fail here.
    QTest::newRow("on the minute") << int(HistoryRange::Hours6) << Base << 0LL << 0LL
                                   << Base + Minute - 6 * hour << Base + Minute;
    // A custom span is taken as given, and now, ten minutes later, has no influence on it.
    QTest::newRow("custom") << int(HistoryRange::Custom) << now << Base - day << Base << Base - day << Base;
    // Ends given in the wrong order are swapped, so from comes before to.
    QTest::newRow("custom reversed") << int(HistoryRange::Custom) << now << Base << Base - day << Base - day
                                     << Base;
    // Equal ends are widened to one minute, which keeps the span from having zero length.
    QTest::newRow("custom empty") << int(HistoryRange::Custom) << now << Base << Base << Base
                                  << Base + Minute;
}

void HistoryViewTest::spans()
{
    QFETCH(int, range);
    QFETCH(qint64, now);
    QFETCH(qint64, customFrom);
    QFETCH(qint64, customTo);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    const HistorySpan span = historySpan(HistoryRange(range), now, {customFrom, customTo});
    QCOMPARE(span.fromMs, from);
    QCOMPARE(span.toMs, to);
}

void HistoryViewTest::farmLinesPerCoin()
{
    FarmSeries series;
    series.stepSeconds = 60;
    // A row with an empty coin carries the counts for the whole farm and has no unit; a row with a
    // coin carries that coin's hashrate and its own counts.
    const auto minute = [](int m, const QString& coin, double hashrate, int online, int alarmed) {
        return FarmMinute{Base + m * Minute, coin,   coin.isEmpty() ? QString() : u"MH/s"_s,
                          hashrate,          online, alarmed};
    };
    // Minute 2 is missing: a restart of the monitor.
    series.points = {minute(0, {}, 0, 5, 1), minute(0, u"ETH"_s, 300, 3, 0), minute(0, u"ETC"_s, 100, 2, 1),
                     minute(1, {}, 0, 4, 0), minute(1, u"ETH"_s, 200, 2, 0), minute(1, u"ETC"_s, 110, 2, 0),
                     minute(3, {}, 0, 5, 0), minute(3, u"ETH"_s, 310, 3, 0)};
    // With a step of 60 seconds, minutes 1 and 3 lie two steps apart, so a line with points on
    // both sides has to break there.
    const QList<HistoryLine> lines = farmLines(series);
    QStringList names;
    for (const HistoryLine& line : lines)
        names << line.name;
    // The coin lines come first and in name order, ETC before ETH although the rows list ETH
    // first. The two rig counts follow them.
    QCOMPARE(names, (QStringList{u"ETC (MH/s)"_s, u"ETH (MH/s)"_s, u"在线矿机"_s, u"告警矿机"_s}));
    QCOMPARE(lines[0].chart, HistoryChart::Hashrate);
    QCOMPARE(lines[2].chart, HistoryChart::Rigs);
    QCOMPARE(lines[1].segments.size(), 2); // ETH: 0-1, 3
    QCOMPARE(lines[1].segments[0].last(), QPointF(double(Base + Minute), 200));
    QCOMPARE(lines[0].segments.size(), 1); // ETC: 0-1
    // The value 5 comes from the empty-coin row of minute 3; the ETH row of the same minute has 3
    // online.
    QCOMPARE(lines[2].segments[1].first(), QPointF(double(Base + 3 * Minute), 5));
    // pointCount() adds up all segments: minutes 0 and 1 in the first, minute 3 in the second.
    QCOMPARE(lines[3].pointCount(), 3);
}

void HistoryViewTest::rigLinesAndRejectedRate()
{
    RigSeries series;
    series.identity = u"pcid:a"_s;
    // HistoryNoValue marks a GPU without a reading. The shares are chosen for round rates: 10 of
    // 100 is 10 %, none of none must not divide by zero, and 1 of 4 is 25 %.
    series.points = {rigPoint(0, 30.5, {60, 70}, 90, 10), rigPoint(1, 31, {61, float(HistoryNoValue)}, 0, 0),
                     rigPoint(2, 29, {62, 72}, 3, 1)};
    // A hottest temperature is present here, yet no 最高温度 line is expected below, because the
    // per-GPU readings take precedence.
    series.points[2].tempMax = 72;
    const QList<HistoryLine> lines = rigLines(series);
    QStringList names;
    for (const HistoryLine& line : lines)
        names << line.name;
    QCOMPARE(names, (QStringList{u"ETH (MH/s)"_s, u"GPU0 温度"_s, u"GPU1 温度"_s, u"拒绝率 %"_s}));
    QCOMPARE(lines[0].segments,
             (QList<QList<QPointF>>{
                 {{double(Base), 30.5}, {double(Base + Step), 31}, {double(Base + 2 * Step), 29}}}));
    // GPU1 sent no temperature in the second interval: its line breaks there.
    QCOMPARE(lines[2].segments.size(), 2);
    // rejected / (accepted + rejected), in %; an interval without shares rejected none.
    const QList<QPointF>& rate = lines[3].segments.first();
    // All three points sit in the first segment, so the interval without shares is drawn as 0 and
    // does not break the line.
    QCOMPARE(rate.size(), 3);
    QCOMPARE(rate[0].y(), 10.0);
    QCOMPARE(rate[1].y(), 0.0);
    QCOMPARE(rate[2].y(), 25.0);

    // A rig that switched coin: one line per coin, each broken where it mined the other.
    series.points = {rigPoint(0, 30, {}, 1, 0), rigPoint(1, 2, {}, 1, 0, u"RVN"_s),
                     rigPoint(2, 31, {}, 1, 0)};
    // Only this point gets a hottest temperature. The other two keep the default, which has to
    // count as no value for the single point expected below.
    series.points[0].tempMax = 65;
    const QList<HistoryLine> switched = rigLines(series);
    QCOMPARE(switched[0].name, u"ETH (MH/s)"_s);
    // ETH was mined in steps 0 and 2, and the two-step distance splits it into two segments of one
    // point each.
    QCOMPARE(switched[0].segments.size(), 2);
    QCOMPARE(switched[1].name, u"RVN (MH/s)"_s);
    // Without per-GPU figures the hottest GPU stands for them.
    QCOMPARE(switched[2].name, u"最高温度"_s);
    QCOMPARE(switched[2].pointCount(), 1);
}

void HistoryViewTest::csvOfTheLines()
{
    // The third member sets the digits after the point: with 2, 30.5 is written as 30.50; with 0,
    // 65.4 is written as 65.
    const QList<HistoryLine> lines{
        {HistoryChart::Hashrate, u"ETH (MH/s)"_s, 2, {{{double(Base), 30.5}, {double(Base + Step), 31}}}},
        // A name with a separator is quoted; a time only one line has leaves the other's cell empty.
        {HistoryChart::Temperature,
         u"GPU0, \"hot\""_s,
         0,
         {{{double(Base + Step), 61}}, {{double(Base + 3 * Step), 65.4}}}},
    };
    const QString csv = linesCsv(lines);
    // There is one row for each time found in at least one line, so Base + 2 * Step, which neither
    // line has, gets no row. Quotes inside a quoted name are doubled, and rows end in CRLF.
    QCOMPARE(csv, u"时间,ETH (MH/s),\"GPU0, \"\"hot\"\"\"\r\n"_s + local(Base) + u",30.50,\r\n"_s +
                      local(Base + Step) + u",31.00,61\r\n"_s + local(Base + 3 * Step) + u",,65\r\n"_s);
    // Without lines the header row remains, holding the time column alone.
    QCOMPARE(linesCsv({}), u"时间\r\n"_s);
}

void HistoryViewTest::csvOfTheEvents()
{
    const QList<HistoryEvent> events{
        makeEvent(Base, HistoryEventKind::Offline, u"rig-1"_s, u"矿机 rig-1 离线"_s),
        makeEvent(Base + Minute, HistoryEventKind::Command, {}, u"重启挖矿, 3 台矿机"_s),
    };
    // The event without a rig name shows 全场 in the rig column, and its text is quoted because it
    // contains a comma.
    QCOMPARE(eventsCsv(events), u"时间,矿机,类型,内容\r\n"_s + local(Base) +
                                    u",rig-1,离线,矿机 rig-1 离线\r\n"_s + local(Base + Minute) +
                                    u",全场,命令,\"重启挖矿, 3 台矿机\"\r\n"_s);
}

void HistoryViewTest::eventFilter()
{
    QList<HistoryEvent> events;
    // Makes one event per kind, relying on the kinds being numbered from 1 to
    // HistoryEventKindCount without holes. The text is the kind's number, so a filtered list shows
    // directly which kinds passed.
    for (int kind = 1; kind <= HistoryEventKindCount; ++kind)
        events << makeEvent(Base + kind, HistoryEventKind(kind), u"r"_s, QString::number(kind));
    const auto texts = [](const QList<HistoryEvent>& list) {
        QStringList out;
        for (const HistoryEvent& e : list)
            out << e.text;
        return out;
    };
    QCOMPARE(filterEvents(events, HistoryEventGroup::All).size(), HistoryEventKindCount);
    // The expectations name kinds by number, two for each of the first four groups and one each
    // for commands and updates. Renumbering the enum means changing them too.
    QCOMPARE(texts(filterEvents(events, HistoryEventGroup::Connection)), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(texts(filterEvents(events, HistoryEventGroup::Silence)), (QStringList{u"3"_s, u"4"_s}));
    QCOMPARE(texts(filterEvents(events, HistoryEventGroup::Temperature)), (QStringList{u"5"_s, u"6"_s}));
    QCOMPARE(texts(filterEvents(events, HistoryEventGroup::Hashrate)), (QStringList{u"7"_s, u"8"_s}));
    QCOMPARE(texts(filterEvents(events, HistoryEventGroup::Command)), QStringList{u"9"_s});
    QCOMPARE(texts(filterEvents(events, HistoryEventGroup::Update)), QStringList{u"10"_s});
    // Every kind has a name and a group the filter offers.
    for (int kind = 1; kind <= HistoryEventKindCount; ++kind) {
        QVERIFY(!HistoryWindowTexts::kindName(HistoryEventKind(kind)).isEmpty());
        // All is a choice of the filter, not a group that a kind may belong to.
        QVERIFY(historyEventGroup(HistoryEventKind(kind)) != HistoryEventGroup::All);
    }
}

void HistoryViewTest::rigChoicesTellSameNamesApart()
{
    // The input is deliberately unsorted and holds two rigs called rig-1 and one without a name.
    const QList<HistoryRigChoice> choices = historyRigChoices({
        {u"pcid:b"_s, u"rig-2"_s, 0},
        {u"mac:00:11"_s, u"rig-1"_s, 0},
        {u"pcid:a"_s, u"rig-1"_s, 0},
        {u"ip:10.0.0.9"_s, QString(), 0},
    });
    QStringList labels;
    QStringList identities;
    for (const HistoryRigChoice& choice : choices) {
        labels << choice.label;
        identities << choice.identity;
    }
    // A unique name stands alone, a shared one gets the identity added in brackets, and a rig
    // without a name is labelled by its identity. The list is sorted by these labels.
    QCOMPARE(labels,
             (QStringList{u"ip:10.0.0.9"_s, u"rig-1（mac:00:11）"_s, u"rig-1（pcid:a）"_s, u"rig-2"_s}));
    // The identities must follow the order of the labels, since each choice has to keep pointing
    // at its own rig.
    QCOMPARE(identities, (QStringList{u"ip:10.0.0.9"_s, u"mac:00:11"_s, u"pcid:a"_s, u"pcid:b"_s}));
}

// Starts a QCoreApplication only, so the tests run without a display and the tested functions must
// not need a GUI application. The moc include after it is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(HistoryViewTest)
#include "tst_historyview.moc"
