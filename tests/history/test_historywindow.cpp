// The 历史曲线 window and the rig tooltip's sparkline over a real store in
// a temporary folder: the farm and the rig views with their lines broken at
// gaps, the events in the list and as markers, the filter, a newer question
// superseding an older one, the exports and their failure.

#include "history/historystore.h"
#include "history/historywindow.h"
#include "history/historywindowtexts.h"
#include "history/sparklines.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <QValueAxis>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Minute = 60'000;
constexpr qint64 Step = 300'000;
// The store keeps 5-minute samples for the last days of its own (real)
// clock: the history lies in the two hours before the last full hour.
const qint64 Now = QDateTime::currentMSecsSinceEpoch() / (60 * Minute) * (60 * Minute);
const qint64 Base = Now - 120 * Minute;

const QString RigA = u"pcid:a"_s;
const QString RigB = u"pcid:b"_s;

template <typename T> T await(QFuture<T> future)
{
    QDeadlineTimer deadline(10'000);
    while (!future.isFinished() && !deadline.hasExpired())
        QTest::qWait(5);
    return future.isFinished() && future.resultCount() > 0 ? future.result() : T();
}

RigSample sample(const QString& identity, int step, double hashrate)
{
    RigSample s;
    s.identity = identity;
    s.name = u"rig-1"_s;
    s.startMs = Base + step * Step;
    s.coin = u"ETH"_s;
    s.unit = u"MH/s"_s;
    s.hashrate = hashrate;
    s.gpuTemps = {60.0f + float(step % 3), 70.0f};
    s.tempMax = 70;
    s.tempMean = 65;
    s.accepted = 95;
    s.rejected = 5;
    s.onlineSeconds = 300;
    return s;
}

// Two rigs of the same name; rig A missed two intervals (a restart).
HistoryBatch farmHistory()
{
    HistoryBatch batch;
    for (int step = 0; step < 24; ++step) {
        if (step != 10 && step != 11)
            batch.samples << sample(RigA, step, 30 + step % 2);
        RigSample b = sample(RigB, step, 20);
        b.rejected = 0;
        batch.samples << b;
    }
    for (int minute = 0; minute < 120; ++minute) {
        const qint64 at = Base + minute * Minute;
        batch.farm << FarmMinute{at, u"ETH"_s, u"MH/s"_s, 50, 2, 0};
        batch.farm << FarmMinute{at, QString(), QString(), 0, 2, minute >= 60 ? 1 : 0};
    }
    batch.events << HistoryEvent{Base + 50 * Minute, RigA, u"rig-1"_s, HistoryEventKind::Offline,
                                 u"矿机 rig-1 离线"_s};
    batch.events << HistoryEvent{Base + 60 * Minute, RigA, u"rig-1"_s, HistoryEventKind::Online,
                                 u"矿机 rig-1 上线"_s};
    batch.events << HistoryEvent{Base + 61 * Minute, RigB, u"rig-1"_s, HistoryEventKind::TemperatureStart,
                                 u"矿机 rig-1 温度过高"_s};
    batch.events << HistoryEvent{Base + 70 * Minute, QString(), QString(), HistoryEventKind::Command,
                                 u"重启挖矿，2 台矿机"_s};
    return batch;
}

QStringList names(const QChartView* view, bool lines)
{
    QStringList out;
    for (QAbstractSeries* series : view->chart()->series()) {
        const bool line = qobject_cast<QLineSeries*>(series) != nullptr;
        if (line == lines)
            out << series->name();
    }
    return out;
}

// A value axis labelled in whole numbers never shows two labels that read the same.
bool labelsDistinct(const QChartView* view)
{
    for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical)) {
        const auto* value = qobject_cast<QValueAxis*>(axis);
        if (value && value->labelFormat() == u"%.0f"_s &&
            (value->max() - value->min()) / (value->tickCount() - 1) < 1)
            return false;
    }
    return true;
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void farmView();
    void rigViewWithGapsAndEvents();
    void newerQuestionSupersedes();
    void hoverReadOuts();
    void exports();
    void sparkline();
    void sparklineNeverDrawsAcrossAGap();

private:
    HistoryWindow* openWindow();
    static bool waitLoaded(HistoryWindow* window);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HistoryStore> m_store;
    ManualClock m_clock{QDateTime::fromMSecsSinceEpoch(Now)};
    RecordingPrompter m_prompter;
    QPointer<HistoryWindow> m_window;
};

void HistoryWindowTest::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<HistoryStore>(m_dir->path());
    m_store->open();
    QTRY_VERIFY(m_store->isRecording());
    m_store->record(farmHistory());
    // The writer thread has it when the reader sees it.
    QDeadlineTimer deadline(10'000);
    while (await(m_store->rigs()).size() < 2 && !deadline.hasExpired())
        QTest::qWait(20);
    QCOMPARE(await(m_store->rigs()).size(), 2);
}

void HistoryWindowTest::cleanupTestCase()
{
    m_store.reset();
    m_dir.reset();
}

void HistoryWindowTest::init()
{
    m_prompter.clear();
}

void HistoryWindowTest::cleanup()
{
    delete m_window;
}

HistoryWindow* HistoryWindowTest::openWindow()
{
    m_window = HistoryWindow::open(nullptr, {*m_store, m_prompter, m_clock});
    return m_window;
}

bool HistoryWindowTest::waitLoaded(HistoryWindow* window)
{
    QDeadlineTimer deadline(10'000);
    while (window->isLoading() && !deadline.hasExpired())
        QTest::qWait(5);
    return !window->isLoading();
}

void HistoryWindowTest::farmView()
{
    HistoryWindow* window = openWindow();
    QCOMPARE(window->windowTitle(), u"历史曲线"_s);
    QVERIFY(waitLoaded(window));
    QCOMPARE(window->identity(), QString());
    // 24 hours up to the minute after now.
    QCOMPARE(window->span().toMs, Now + Minute);
    QCOMPARE(window->span().length(), 24 * 60 * Minute);

    auto* hashrate = window->findChild<QChartView*>(u"图表_算力"_s);
    auto* rigs = window->findChild<QChartView*>(u"图表_矿机数"_s);
    QVERIFY(hashrate && rigs);
    QVERIFY(rigs->isVisible());
    QVERIFY(!window->findChild<QChartView*>(u"图表_温度"_s)->isVisible());
    QCOMPARE(names(hashrate, true), QStringList{u"ETH (MH/s)"_s});
    QCOMPARE(names(rigs, true), (QStringList{u"在线矿机"_s, u"告警矿机"_s}));
    // Two rigs: the count's axis still reads 0, 1, 2, ... once each.
    QVERIFY(labelsDistinct(rigs));

    // Every event of the farm, newest first, and as markers on the charts.
    auto* list = window->findChild<QTreeWidget*>(u"列表_事件"_s);
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(list->topLevelItem(0)->text(1), u"全场"_s);
    QCOMPARE(list->topLevelItem(0)->text(2), u"命令"_s);
    QCOMPARE(list->topLevelItem(3)->text(3), u"矿机 rig-1 离线"_s);
    int markers = 0;
    for (QAbstractSeries* series : hashrate->chart()->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(series))
            markers += int(scatter->count());
    }
    QCOMPARE(markers, 4);

    // The rig chooser tells the two rigs named rig-1 apart.
    auto* chooser = window->findChild<QComboBox*>(u"组合框_矿机"_s);
    QTRY_COMPARE(chooser->count(), 3);
    QCOMPARE(chooser->itemText(0), u"全场（所有矿机）"_s);
    QCOMPARE(chooser->itemText(1), u"rig-1（pcid:a）"_s);
    QCOMPARE(chooser->itemText(2), u"rig-1（pcid:b）"_s);
}

void HistoryWindowTest::rigViewWithGapsAndEvents()
{
    HistoryWindow* window = openWindow();
    QVERIFY(waitLoaded(window));
    auto* chooser = window->findChild<QComboBox*>(u"组合框_矿机"_s);
    QTRY_COMPARE(chooser->count(), 3);
    chooser->setCurrentIndex(1);
    emit chooser->activated(1);
    QVERIFY(window->isLoading());
    QVERIFY(waitLoaded(window));
    QCOMPARE(window->identity(), RigA);

    auto* hashrate = window->findChild<QChartView*>(u"图表_算力"_s);
    QVERIFY(!window->findChild<QChartView*>(u"图表_矿机数"_s)->isVisible());
    QVERIFY(window->findChild<QChartView*>(u"图表_温度"_s)->isVisible());
    QVERIFY(window->findChild<QChartView*>(u"图表_拒绝率"_s)->isVisible());
    // The restart left a gap: two stretches of line, one entry in the legend.
    QCOMPARE(names(hashrate, true), (QStringList{u"ETH (MH/s)"_s, u"ETH (MH/s)"_s}));
    const QList<QAbstractSeries*> series = hashrate->chart()->series();
    auto* before = qobject_cast<QLineSeries*>(series[0]);
    auto* after = qobject_cast<QLineSeries*>(series[1]);
    QCOMPARE(before->count(), 10);
    QCOMPARE(after->count(), 12);
    QCOMPARE(before->at(9).x(), double(Base + 9 * Step));
    QCOMPARE(after->at(0).x(), double(Base + 12 * Step));
    QCOMPARE(before->pen().color(), after->pen().color());
    // The legend lays its markers out when it is next drawn.
    QTRY_VERIFY(hashrate->chart()->legend()->markers(before).first()->isVisible());
    QVERIFY(!hashrate->chart()->legend()->markers(after).first()->isVisible());
    QCOMPARE(names(window->findChild<QChartView*>(u"图表_温度"_s), true),
             (QStringList{u"GPU0 温度"_s, u"GPU0 温度"_s, u"GPU1 温度"_s, u"GPU1 温度"_s}));
    const QList<QAbstractSeries*> rejected =
        window->findChild<QChartView*>(u"图表_拒绝率"_s)->chart()->series();
    QCOMPARE(qobject_cast<QLineSeries*>(rejected.first())->at(0).y(), 5.0);

    // The rig's own events only; the filter narrows them.
    auto* list = window->findChild<QTreeWidget*>(u"列表_事件"_s);
    QCOMPARE(list->topLevelItemCount(), 2);
    auto* kinds = window->findChild<QComboBox*>(u"组合框_事件类型"_s);
    const int connection = kinds->findData(int(HistoryEventGroup::Connection));
    const int temperature = kinds->findData(int(HistoryEventGroup::Temperature));
    kinds->setCurrentIndex(connection);
    emit kinds->activated(connection);
    QCOMPARE(list->topLevelItemCount(), 2);
    kinds->setCurrentIndex(temperature);
    emit kinds->activated(temperature);
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(window->shownEvents().size(), 0);
    QCOMPARE(names(hashrate, false), QStringList());

    // The other rig of the same name keeps its own history.
    window->showRig(RigB);
    QVERIFY(waitLoaded(window));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(names(hashrate, true), QStringList{u"ETH (MH/s)"_s});
    // Its shares were never rejected: the rate's axis still reads 0, 1, 2, ...
    for (const char* chart : {"图表_温度", "图表_拒绝率"})
        QVERIFY2(labelsDistinct(window->findChild<QChartView*>(QString::fromUtf8(chart))), chart);

    // A range the history has nothing for says so.
    m_clock.set(QDateTime::fromMSecsSinceEpoch(Now + 400LL * 24 * 60 * Minute));
    window->setRange(HistoryRange::Days7);
    QVERIFY(waitLoaded(window));
    QCOMPARE(window->findChild<QLabel*>(u"标签_状态"_s)->text(), u"这段时间没有记录"_s);
    QVERIFY(window->lines().isEmpty());
    m_clock.set(QDateTime::fromMSecsSinceEpoch(Now));
}

void HistoryWindowTest::newerQuestionSupersedes()
{
    HistoryWindow* window = openWindow();
    QVERIFY(waitLoaded(window));
    QSignalSpy loaded(window, &HistoryWindow::loaded);
    // Asked for rig A, then at once for rig B: only B's answer shows, once.
    window->showRig(RigA);
    window->showRig(RigB);
    QVERIFY(waitLoaded(window));
    QCOMPARE(window->identity(), RigB);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(window->lines().first().pointCount(), 24);
    QCOMPARE(window->shownEvents().size(), 1);
    // A's answers came and went without a trace.
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(window->lines().first().pointCount(), 24);
}

void HistoryWindowTest::hoverReadOuts()
{
    HistoryWindow* window = openWindow();
    window->showRig(RigA);
    QVERIFY(waitLoaded(window));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* view = window->findChild<QChartView*>(u"图表_算力"_s);
    auto* line = qobject_cast<QLineSeries*>(view->chart()->series().first());
    const auto hover = [view](QAbstractSeries* series, const QPointF& value) {
        // Just above the point: the marks sit on the time axis, half of them below the plot.
        const QPoint at = view->mapFromScene(view->chart()->mapToPosition(value, series)) - QPoint(0, 2);
        QTest::mouseMove(view->viewport(), at + QPoint(0, 10));
        QTest::mouseMove(view->viewport(), at);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A line: the nearest recorded point's time and value.
    const QPointF third = line->at(2);
    QTRY_COMPARE(hover(line, third),
                 QDateTime::fromMSecsSinceEpoch(qint64(third.x())).toString(u"yyyy-MM-dd HH:mm:ss"_s) +
                     u"\nETH (MH/s)：30.00"_s);
    // A mark: its events. Over 6 hours the marks of the two events stand apart.
    window->setRange(HistoryRange::Hours6);
    QVERIFY(waitLoaded(window));
    QScatterSeries* marks = nullptr;
    for (QAbstractSeries* series : view->chart()->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(series))
            marks = scatter;
    }
    QVERIFY(marks);
    QTRY_VERIFY(hover(marks, marks->at(0)).contains(u"rig-1  离线：矿机 rig-1 离线"_s));
}

void HistoryWindowTest::exports()
{
    HistoryWindow* window = openWindow();
    window->showRig(RigA);
    QVERIFY(waitLoaded(window));

    // The series, through the dialog as the operator does it.
    const QString csvPath = m_dir->filePath(u"rig.csv"_s);
    window->findChild<QPushButton*>(u"按钮_导出曲线"_s)->click();
    auto* dialog = window->findChild<QFileDialog*>(u"通用对话框_导出曲线"_s);
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile(csvPath);
    QMetaObject::invokeMethod(dialog, "accept");
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(rows.first(), u"时间,ETH (MH/s),GPU0 温度,GPU1 温度,拒绝率 %"_s);
    QCOMPARE(rows.size(), 1 + 22);
    const QString first = QDateTime::fromMSecsSinceEpoch(Base).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    QCOMPARE(rows[1], first + u",30.00,60,70,5.00"_s);

    // The events of the list.
    QVERIFY(window->saveEventsCsv(m_dir->filePath(u"events.csv"_s)));
    QFile events(m_dir->filePath(u"events.csv"_s));
    QVERIFY(events.open(QIODevice::ReadOnly));
    const QString eventText = QString::fromUtf8(events.readAll().mid(3));
    QCOMPARE(eventText.count(u"\r\n"_s), 3);
    QVERIFY(eventText.contains(u",rig-1,离线,矿机 rig-1 离线\r\n"_s));

    // The charts as a picture.
    QVERIFY(window->savePng(m_dir->filePath(u"rig.png"_s)));
    const QImage picture(m_dir->filePath(u"rig.png"_s));
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 300);

    // A folder that is not there: the operator is told, nothing is half written.
    QVERIFY(m_prompter.messages().isEmpty());
    QVERIFY(!window->saveLinesCsv(m_dir->filePath(u"missing/rig.csv"_s)));
    QCOMPARE(m_prompter.messages().size(), 1);
    QCOMPARE(m_prompter.messages().first().kind, RecordingPrompter::Message::Kind::Warn);
    QVERIFY(m_prompter.messages().first().text.startsWith(u"文件未能保存："_s));
}

void HistoryWindowTest::sparkline()
{
    HistorySparklines sparklines(*m_store, m_clock);
    QSignalSpy ready(&sparklines, &HistorySparklines::ready);
    // The first hover asks and shows no picture; the answer serves the next.
    QVERIFY(sparklines.picture(RigA).isNull());
    QTRY_COMPARE(ready.size(), 1);
    const QImage picture = sparklines.picture(RigA);
    QCOMPARE(picture.size(), HistorySparklines::PictureSize);
    QTest::qWait(50);
    QCOMPARE(ready.size(), 1); // fresh: not asked again

    // Five minutes on it is asked again, the older picture shown meanwhile.
    m_clock.advance(HistorySparklines::FreshMs / 1000 + 1);
    QCOMPARE(sparklines.picture(RigA), picture);
    QTRY_COMPARE(ready.size(), 2);
    m_clock.set(QDateTime::fromMSecsSinceEpoch(Now));

    // A rig without history has no picture.
    sparklines.picture(u"pcid:none"_s);
    QTRY_COMPARE(ready.size(), 3);
    QVERIFY(sparklines.picture(u"pcid:none"_s).isNull());

    // The cache keeps at most so many rigs.
    for (int i = 0; i < HistorySparklines::CacheSize + 20; ++i)
        sparklines.picture(u"pcid:r%1"_s.arg(i));
    QTRY_COMPARE(ready.size(), 3 + HistorySparklines::CacheSize + 20);
    QCOMPARE(sparklines.cachedCount(), HistorySparklines::CacheSize);
}

void HistoryWindowTest::sparklineNeverDrawsAcrossAGap()
{
    const HistorySpan span{Base, Base + 10 * Step};
    const QList<HistoryLine> lines{{HistoryChart::Hashrate,
                                    u"ETH"_s,
                                    2,
                                    {{{double(Base), 10}, {double(Base + 2 * Step), 10}},
                                     {{double(Base + 8 * Step), 10}, {double(Base + 10 * Step), 10}}}}};
    const QImage image = drawSparkline(lines, span, QSize(100, 20));
    QCOMPARE(image.size(), QSize(100, 20));
    const auto inked = [&image](int x) {
        // The line runs along the top (its value is the highest); the base line is at the bottom.
        for (int y = 0; y < 6; ++y) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
        return false;
    };
    QVERIFY(inked(10));
    QVERIFY(inked(90));
    QVERIFY(!inked(50)); // the gap
    QVERIFY(drawSparkline({}, span, QSize(100, 20)).isNull());
}

QTEST_MAIN(HistoryWindowTest)
#include "test_historywindow.moc"
