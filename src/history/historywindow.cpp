/*
 * Shows the recorded history of the whole farm or of one rig as stacked charts with event marks,
 * beside a filterable event list, and saves the lines, the events or a picture of the charts. A
 * change of rig or range ends in reload(), which fixes m_span and puts two questions to the store;
 * the answers return through watch(), fill m_lines and m_allEvents and redraw. m_generation marks
 * the newest question and m_pending counts its open answers. m_shown, the filtered events, feeds
 * the list, the marks and the events' CSV alike. An empty m_identity means the farm view.
 */
#include "history/historywindow.h"

#include "base/atomicfile.h"
#include "base/clock.h"
#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "history/historystore.h"
#include "history/historywindowtexts.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;
namespace T = HistoryWindowTexts;

namespace {

constexpr int RefreshMs = 60'000;
// A custom span is read only after its boxes have been left alone this long; each further edit
// starts the wait again, so typing a date does not query the store at every key.
constexpr int CustomEditRestMs = 500;
// So many events under one marker are named in its read-out; the list has them all.
constexpr int MarkerReadOutEvents = 8;

// Taken in order by the lines of one chart; an eleventh line starts again with the first colour.
const QColor LineColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                              QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                              QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf), QColor(0x7f, 0x7f, 0x7f),
                              QColor(0xbc, 0xbd, 0x22)};

// One colour per group, shared by the chart marks and the kind column of the list, so that a mark
// can be matched to its rows.
QColor groupColour(HistoryEventGroup group)
{
    switch (group) {
    case HistoryEventGroup::Connection:
        return QColor(0x2c, 0xa0, 0x2c);
    case HistoryEventGroup::Silence:
        return QColor(0xd6, 0x27, 0x28);
    case HistoryEventGroup::Temperature:
        return QColor(0xff, 0x7f, 0x0e);
    case HistoryEventGroup::Hashrate:
        return QColor(0x94, 0x67, 0xbd);
    case HistoryEventGroup::Command:
        return QColor(0x1f, 0x77, 0xb4);
    case HistoryEventGroup::Update:
        return QColor(0x17, 0xbe, 0xcf);
    // Listed rather than covered by a default, so that a compiler warning about unhandled
    // enumerators can point here when a group is added.
    case HistoryEventGroup::All:
        break;
    }
    return Qt::gray;
}

// Times are kept as UTC milliseconds throughout; this turns them into local time for the list and
// the read-outs.
QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(T::CsvTimeFormat);
}

// The top of a value axis: a little above the highest value, never a flat 0..0.
double axisTop(double highest, HistoryChart chart)
{
    // Counts, degrees and percentages are labelled in whole numbers: their
    // axis reaches at least 5, so that no two labels read the same.
    if (chart != HistoryChart::Hashrate)
        return std::max(5.0, highest * 1.1);
    // Hashrate has no floor of 5, since small rates would lie flat at the bottom: a highest value
    // of 0.4 gives a top of 0.44. Only a chart with nothing above zero falls back to 1.
    if (highest <= 0)
        return 1;
    return highest * 1.1;
}

} // namespace

// Creates, shows and starts loading the window. The constructor only builds the controls and
// starts the timer, so a window made without this function stays empty until the first refresh.
HistoryWindow* HistoryWindow::open(QWidget* parent, const HistoryContext& context)
{
    // No Qt parent: a window with an owner stays out of the taskbar, and this
    // one has a minimise box. It goes with its owner instead.
    auto* window = new HistoryWindow(context);
    // The new window is the connection's context object: if the user closes it first, the
    // connection goes with it and the owner's end does not delete it a second time.
    if (parent)
        connect(parent, &QObject::destroyed, window, [window] { delete window; });
    NamedControls::showCentred(window, parent);
    window->loadRigs();
    window->reload();
    return window;
}

HistoryWindow::HistoryWindow(const HistoryContext& context)
    : QWidget(nullptr, Qt::Window), m_context(context), m_prompter(context.prompter.over(this))
{
    // Closing destroys the object, so a pointer got from open() is dead once the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T::WindowTitle);
    resize(1280, 780);
    buildControls();

    m_refresh.setInterval(RefreshMs);
    // A tick that finds a load still running is skipped. Reloading then would raise m_generation
    // and discard the answers on their way, and a store slower than the interval would never get
    // to show anything.
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (!isLoading())
            reload();
    });
    m_refresh.start();
    m_customEdit.setSingleShot(true);
    m_customEdit.setInterval(CustomEditRestMs);
    connect(&m_customEdit, &QTimer::timeout, this, &HistoryWindow::reload);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::buildControls()
{
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(T::RigLabel, this));
    m_rig = new QComboBox(this);
    m_rig->setObjectName(u"组合框_矿机"_s);
    // The box's width follows this count and not its longest entry, so a long rig label does not
    // push the rest of the row aside.
    m_rig->setMinimumContentsLength(24);
    m_rig->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The farm is the entry with an empty identity; rigChosen() copies that into m_identity, where
    // the emptiness selects the farm's series, charts and file name.
    m_rig->addItem(T::FarmView, QString());
    top->addWidget(m_rig);
    top->addSpacing(12);
    top->addWidget(new QLabel(T::RangeLabel, this));
    m_range = new QComboBox(this);
    m_range->setObjectName(u"组合框_范围"_s);
    for (HistoryRange range : HistoryRanges)
        m_range->addItem(historyRangeName(range), int(range));
    // Uses the enum's value as the index, which holds because HistoryRanges lists the ranges in
    // the order of the enum. setRange() looks the entry up by its data instead.
    m_range->setCurrentIndex(int(HistoryRange::Hours24));
    top->addWidget(m_range);
    top->addWidget(new QLabel(T::FromLabel, this));
    const QString editFormat = u"yyyy-MM-dd HH:mm"_s;
    m_from = new QDateTimeEdit(this);
    m_from->setObjectName(u"日期框_开始"_s);
    m_to = new QDateTimeEdit(this);
    m_to->setObjectName(u"日期框_结束"_s);
    for (QDateTimeEdit* edit : {m_from, m_to}) {
        edit->setDisplayFormat(editFormat);
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
    }
    top->addWidget(m_from);
    top->addWidget(new QLabel(T::ToLabel, this));
    top->addWidget(m_to);
    QPushButton* refresh = new QPushButton(T::Refresh, this);
    refresh->setObjectName(u"按钮_刷新"_s);
    top->addWidget(refresh);
    top->addStretch(1);
    QPushButton* linesCsv = new QPushButton(T::ExportCsv, this);
    linesCsv->setObjectName(u"按钮_导出曲线"_s);
    QPushButton* eventsCsv = new QPushButton(T::ExportEventsCsv, this);
    eventsCsv->setObjectName(u"按钮_导出事件"_s);
    QPushButton* png = new QPushButton(T::ExportPng, this);
    png->setObjectName(u"按钮_导出图片"_s);
    top->addWidget(linesCsv);
    top->addWidget(eventsCsv);
    top->addWidget(png);

    // The charts, one under the other, sharing the time axis's span.
    m_chartArea = new QWidget(this);
    m_chartArea->setObjectName(u"区域_图表"_s);
    m_chartArea->setAutoFillBackground(true);
    NamedControls::setWhite(m_chartArea);
    auto* charts = new QVBoxLayout(m_chartArea);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    m_status = new QLabel(m_chartArea);
    m_status->setObjectName(u"标签_状态"_s);
    // The status line can carry an error's text, which is to be read as it stands and not as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    charts->addWidget(m_status);
    charts->addWidget(makeChart(HistoryChart::Hashrate, u"图表_算力"_s, {}, T::HashrateAxis), 3);
    charts->addWidget(makeChart(HistoryChart::Rigs, u"图表_矿机数"_s, T::FarmRigsTitle, T::RigsAxis), 2);
    charts->addWidget(
        makeChart(HistoryChart::Temperature, u"图表_温度"_s, T::RigTemperatureTitle, T::TemperatureAxis), 2);
    charts->addWidget(
        makeChart(HistoryChart::Rejected, u"图表_拒绝率"_s, T::RigRejectedTitle, T::PercentAxis), 2);

    // The window opens in the farm view.
    m_charts[size_t(HistoryChart::Temperature)].view->hide();
    m_charts[size_t(HistoryChart::Rejected)].view->hide();

    // The events, beside the charts.
    auto* eventPanel = new QWidget(this);
    auto* eventLayout = new QVBoxLayout(eventPanel);
    eventLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterLine = new QHBoxLayout;
    filterLine->addWidget(new QLabel(T::KindLabel, eventPanel));
    m_kind = new QComboBox(eventPanel);
    m_kind->setObjectName(u"组合框_事件类型"_s);
    for (HistoryEventGroup group : HistoryEventGroups)
        m_kind->addItem(historyEventGroupName(group), int(group));
    filterLine->addWidget(m_kind, 1);
    m_eventCount = new QLabel(eventPanel);
    m_eventCount->setObjectName(u"标签_事件数"_s);
    filterLine->addWidget(m_eventCount);
    eventLayout->addLayout(filterLine);
    m_events = new QTreeWidget(eventPanel);
    m_events->setObjectName(u"列表_事件"_s);
    m_events->setRootIsDecorated(false);
    // Spares the tree from measuring each row, which counts when a long span brings many events.
    m_events->setUniformRowHeights(true);
    m_events->setAlternatingRowColors(true);
    m_events->setHeaderLabels({T::ColumnTime, T::ColumnRig, T::ColumnKind, T::ColumnText});
    m_events->header()->setStretchLastSection(true);
    // Wide enough for a whole time and the longest kind; the text takes the rest.
    const QFontMetrics metrics(m_events->font());
    const int padding = 3 * metrics.averageCharWidth();
    m_events->setColumnWidth(0, metrics.horizontalAdvance(u"2026-12-31 23:59:59"_s) + padding);
    m_events->setColumnWidth(1, metrics.horizontalAdvance(u"demo0000-00"_s) + padding);
    m_events->setColumnWidth(2, metrics.horizontalAdvance(T::kindName(HistoryEventKind::HashrateStart)) +
                                    padding);
    eventLayout->addWidget(m_events);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"分隔_图表事件"_s);
    splitter->addWidget(m_chartArea);
    splitter->addWidget(eventPanel);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    // Shares out the window's initial width of 1280; when the window is resized, the stretch
    // factors give the charts three parts of the change and the events one.
    splitter->setSizes({800, 480});
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    // activated comes only from the user's choice, not from setCurrentIndex(). So loadRigs() can
    // rebuild the chooser without causing a reload, while showRig() and setRange() have to call
    // the handler themselves.
    connect(m_rig, &QComboBox::activated, this, &HistoryWindow::rigChosen);
    connect(m_range, &QComboBox::activated, this, &HistoryWindow::rangeChosen);
    for (QDateTimeEdit* edit : {m_from, m_to}) {
        // start() on a running timer begins the wait afresh, so several quick edits end in a
        // single reload.
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (m_range->currentData().toInt() == int(HistoryRange::Custom))
                m_customEdit.start();
        });
    }
    // Besides open(), this is the one place that reads the rig list again; the timer's refresh
    // leaves the chooser as it is.
    connect(refresh, &QPushButton::clicked, this, [this] {
        loadRigs();
        reload();
    });
    connect(m_kind, &QComboBox::activated, this, &HistoryWindow::showEvents);
    // The item is null when showEvents() clears the list, and the charts then keep their position.
    connect(m_events, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            centreOn(item->data(0, Qt::UserRole).toLongLong());
    });
    connect(linesCsv, &QPushButton::clicked, this, [this] {
        chooseFile(u"通用对话框_导出曲线"_s, T::SaveCsvTitle, T::CsvFilter, u"csv"_s,
                   &HistoryWindow::saveLinesCsv);
    });
    connect(eventsCsv, &QPushButton::clicked, this, [this] {
        chooseFile(u"通用对话框_导出事件"_s, T::SaveCsvTitle, T::CsvFilter, u"csv"_s,
                   &HistoryWindow::saveEventsCsv);
    });
    connect(png, &QPushButton::clicked, this, [this] {
        chooseFile(u"通用对话框_导出图片"_s, T::SavePngTitle, T::PngFilter, u"png"_s,
                   &HistoryWindow::savePng);
    });
}

// Builds an empty chart and enters its view and axes in m_charts, at the index given by the enum's
// value. fillChart(), addMarkers() and centreOn() use these entries without checking them, so each
// HistoryChart must be made here before anything is loaded.
QChartView* HistoryWindow::makeChart(HistoryChart which, const QString& name, const QString& title,
                                     const QString& axisTitle)
{
    auto* view = new QChartView(m_chartArea);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(150);
    // The view made a chart of its own: it is the one to fill.
    QChart* chart = view->chart();
    chart->setTitle(title);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Legends above the plots: beside them, legends of different widths
    // would give the charts time axes that do not line up.
    chart->legend()->setAlignment(Qt::AlignTop);

    Chart& c = m_charts[size_t(which)];
    c.view = view;
    c.time = new QDateTimeAxis;
    // Seven ticks make six equal steps: one hour apart over 6 hours, four hours over 24 hours,
    // five days over 30 days.
    c.time->setTickCount(7);
    QFont labels = c.time->labelsFont();
    labels.setPointSize(8);
    c.time->setLabelsFont(labels);
    // The chart takes ownership of the axis. The axes stay for the life of the chart, while the
    // series attached to them come and go with each load.
    chart->addAxis(c.time, Qt::AlignBottom);
    c.value = new QValueAxis;
    c.value->setTitleText(axisTitle);
    c.value->setLabelsFont(labels);
    c.value->setLabelFormat(u"%.0f"_s);
    c.value->setRange(0, 1);
    chart->addAxis(c.value, Qt::AlignLeft);
    return view;
}

// Switches to a rig from outside the chooser. The rig list may not have arrived yet, so an unknown
// identity gets an entry of its own, labelled with the identity when no name is given; loadRigs()
// later keeps the choice.
void HistoryWindow::showRig(const QString& identity, const QString& name)
{
    int index = m_rig->findData(identity);
    if (index < 0) {
        m_rig->addItem(name.isEmpty() ? identity : name, identity);
        index = m_rig->count() - 1;
    }
    m_rig->setCurrentIndex(index);
    rigChosen();
}

void HistoryWindow::setRange(HistoryRange range)
{
    m_range->setCurrentIndex(m_range->findData(int(range)));
    rangeChosen();
}

void HistoryWindow::rigChosen()
{
    m_identity = m_rig->currentData().toString();
    reload();
}

// The boxes can be edited only for a custom range. They still hold the span shown before, so
// switching to custom at first shows the same stretch of time.
void HistoryWindow::rangeChosen()
{
    const bool custom = m_range->currentData().toInt() == int(HistoryRange::Custom);
    m_from->setEnabled(custom);
    m_to->setEnabled(custom);
    reload();
}

// Rebuilds the chooser when the store answers. The current choice is read at that moment and not
// when the question is put, so a rig picked in the meantime is not lost.
void HistoryWindow::loadRigs()
{
    watch(m_context.store.rigs(), [this](const QList<HistoryRig>& rigs) {
        // The chosen rig stays chosen, under its newest name.
        const QString chosen = m_rig->currentData().toString();
        const QString chosenText = m_rig->currentText();
        m_rig->clear();
        m_rig->addItem(T::FarmView, QString());
        for (const HistoryRigChoice& choice : historyRigChoices(rigs)) {
            m_rig->addItem(choice.label, choice.identity);
            m_rig->setItemData(m_rig->count() - 1, choice.identity, Qt::ToolTipRole);
        }
        // A chosen rig that the store does not list keeps its entry and its old text. Without it
        // the chooser would fall back to another entry while m_identity and the charts still stood
        // for this rig.
        if (m_rig->findData(chosen) < 0)
            m_rig->addItem(chosenText, chosen);
        m_rig->setCurrentIndex(m_rig->findData(chosen));
    });
}

// Hands a future's result to done on the window's thread. Within this template T is the result's
// type and hides the namespace alias of the texts.
template <typename T, typename Done> void HistoryWindow::watch(const QFuture<T>& future, Done done)
{
    // Being a child of the window and connected with it as context, the watcher dies with it, so
    // done is not called on a destroyed window.
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        // done is called with a default-made value even when there is no result, because reload()
        // counts on one call per question to bring m_pending down to zero.
        if (watcher->isCanceled() || watcher->future().resultCount() == 0) {
            done(T());
            return;
        }
        try {
            done(watcher->result());
        } catch (const std::exception& e) {
            m_failure = QString::fromLocal8Bit(e.what());
            done(T());
        }
    });
    // Set only after connecting: a future that has already finished would otherwise give its
    // signal before anyone listens.
    watcher->setFuture(future);
}

// Asks for the series and the events of the current choice. What is on screen stays until the
// answers arrive. It may be called while an earlier load is running, whose answers are then
// dropped by their generation.
void HistoryWindow::reload()
{
    const qint64 now = m_context.clock.now().toMSecsSinceEpoch();
    const auto range = HistoryRange(m_range->currentData().toInt());
    const HistorySpan custom{m_from->dateTime().toMSecsSinceEpoch(), m_to->dateTime().toMSecsSinceEpoch()};
    // Worked out once and kept, so that both questions, the axes and the marks use the same ends
    // even though the clock runs on.
    m_span = historySpan(range, now, custom);
    if (range != HistoryRange::Custom) {
        // The boxes show the span, so that 自定义 starts from it.
        const QSignalBlocker fromBlock(m_from);
        const QSignalBlocker toBlock(m_to);
        m_from->setDateTime(QDateTime::fromMSecsSinceEpoch(m_span.fromMs));
        m_to->setDateTime(QDateTime::fromMSecsSinceEpoch(m_span.toMs));
    }
    // Each answer compares its own copy with the member. Two quick choices give generations 5 and
    // 6: the answers to 5 return early without touching the data or m_pending, and only those to 6
    // count.
    const quint64 generation = ++m_generation;
    // One for the series and one for the events. An added third question has to raise this number
    // and call finishOne() as well.
    m_pending = 2;
    m_failure.clear();
    m_status->setText(T::Loading);
    m_status->show();
    const QString identity = m_identity;
    if (identity.isEmpty()) {
        watch(m_context.store.farmSeries(m_span.fromMs, m_span.toMs),
              [this, generation](const FarmSeries& series) {
                  if (generation != m_generation)
                      return; // a newer question is out
                  m_lines = farmLines(series);
                  showLines();
                  finishOne();
              });
    } else {
        watch(m_context.store.rigSeries(identity, m_span.fromMs, m_span.toMs),
              [this, generation](const RigSeries& series) {
                  if (generation != m_generation)
                      return;
                  m_lines = rigLines(series);
                  showLines();
                  finishOne();
              });
    }
    // Independent of the series question; either may be answered first. An empty identity goes
    // along as it is for the farm view.
    watch(m_context.store.events(m_span.fromMs, m_span.toMs, identity),
          [this, generation](const QList<HistoryEvent>& events) {
              if (generation != m_generation)
                  return;
              m_allEvents = events;
              showEvents();
              finishOne();
          });
}

// Called once per answer of the newest generation. The first call leaves the count at 1 and
// returns; the second settles the status line and emits loaded().
void HistoryWindow::finishOne()
{
    if (--m_pending > 0)
        return;
    if (!m_failure.isEmpty()) {
        m_status->setText(T::ReadFailed + m_failure);
        m_status->show();
    } else if (m_lines.isEmpty() && m_allEvents.isEmpty()) {
        // Judged by m_allEvents and not by m_shown, so a filter that hides each event is not
        // reported as an empty history.
        m_status->setText(T::NothingRecorded);
        m_status->show();
    } else {
        m_status->hide();
    }
    emit loaded();
}

// Puts m_lines on the charts. m_identity still fits them, since changing it starts a reload at
// once and thereby outdates any answer for the former rig.
void HistoryWindow::showLines()
{
    const bool farm = m_identity.isEmpty();
    m_charts[size_t(HistoryChart::Hashrate)].view->chart()->setTitle(farm ? T::FarmHashrateTitle
                                                                          : T::RigHashrateTitle);
    // Visibility is set before the filling, because fillChart() leaves a hidden chart empty.
    m_charts[size_t(HistoryChart::Rigs)].view->setVisible(farm);
    m_charts[size_t(HistoryChart::Temperature)].view->setVisible(!farm);
    m_charts[size_t(HistoryChart::Rejected)].view->setVisible(!farm);
    for (HistoryChart chart :
         {HistoryChart::Hashrate, HistoryChart::Rigs, HistoryChart::Temperature, HistoryChart::Rejected})
        fillChart(chart);
}

// Redraws one chart from m_lines. Removing the series deletes the event marks too, so the last
// step puts them back.
void HistoryWindow::fillChart(HistoryChart which)
{
    Chart& c = m_charts[size_t(which)];
    QChart* chart = c.view->chart();
    chart->removeAllSeries();
    c.time->setFormat(historyTimeFormat(m_span.length()));
    // Also undoes a shift made by centreOn(), so each load returns the charts to the full span.
    c.time->setRange(QDateTime::fromMSecsSinceEpoch(m_span.fromMs),
                     QDateTime::fromMSecsSinceEpoch(m_span.toMs));
    // isHidden() tells whether the view itself was hidden, whereas isVisible() would also be false
    // while the window is not on screen and the chart would stay empty.
    if (c.view->isHidden())
        return; // not a chart of this view
    double highest = 0;
    int colour = 0;
    for (const HistoryLine& line : std::as_const(m_lines)) {
        if (line.chart != which)
            continue;
        // Counted per line and not per segment, so the pieces of a broken line share one colour.
        QPen pen(LineColours[colour++ % std::size(LineColours)]);
        pen.setWidthF(1.6);
        bool first = true;
        // One series per stretch without a gap; only the first stands in the legend.
        for (const QList<QPointF>& segment : line.segments) {
            auto* series = new QLineSeries;
            series->setName(line.name);
            series->setPen(pen);
            series->append(segment);
            // A lone point between two gaps would draw nothing as a line.
            if (segment.size() == 1) {
                series->setPointsVisible(true);
                series->setMarkerSize(5);
            }
            for (const QPointF& point : segment)
                highest = std::max(highest, point.y());
            // The series must belong to the chart before it can be attached to the chart's axes,
            // and its legend marker exists only from here on.
            chart->addSeries(series);
            series->attachAxis(c.time);
            series->attachAxis(c.value);
            if (!first) {
                for (QLegendMarker* marker : chart->legend()->markers(series))
                    marker->setVisible(false);
            }
            first = false;
            const QString name = line.name;
            const int decimals = line.decimals;
            connect(series, &QLineSeries::hovered, this,
                    [this, series, name, decimals](const QPointF& at, bool state) {
                        if (!state) {
                            QToolTip::hideText();
                            return;
                        }
                        // The recorded point nearest the mouse, not the line between two.
                        const QList<QPointF> points = series->points();
                        const auto nearest = std::min_element(
                            points.cbegin(), points.cend(), [&at](const QPointF& a, const QPointF& b) {
                                // Only time decides: with points at 10:00 and 10:01, a mouse at
                                // 10:00:20 reads out the one at 10:00.
                                return std::abs(a.x() - at.x()) < std::abs(b.x() - at.x());
                            });
                        if (nearest == points.cend())
                            return;
                        QToolTip::showText(QCursor::pos(),
                                           localTime(qint64(nearest->x())) + u'\n' + name + u"："_s +
                                               formatHistoryValue(nearest->y(), decimals),
                                           this);
                    });
        }
    }
    // Below 10 the labels need decimals to differ from each other: a highest hashrate of 2 gives
    // an axis of about 2.2, where whole numbers would repeat.
    c.value->setLabelFormat(which == HistoryChart::Hashrate && highest < 10 ? u"%.2f"_s : u"%.0f"_s);
    c.value->setRange(0, axisTop(highest, which));
    // Rounds the range and its ticks, so it comes after setRange() and before addMarkers(), which
    // reads the axis's lower end.
    c.value->applyNiceNumbers();
    addMarkers(which);
}

// Called both after the lines and after the events have changed, so the marks are right whichever
// answer comes last, and a new filter redraws them without touching the lines.
void HistoryWindow::addMarkers(HistoryChart which)
{
    // The events of the list as marks at the bottom of the chart, a colour
    // per group of kinds; hovering one names its events.
    Chart& c = m_charts[size_t(which)];
    QChart* chart = c.view->chart();
    // Drop the old markers only: the lines stay.
    for (QAbstractSeries* series : chart->series()) {
        if (qobject_cast<QScatterSeries*>(series)) {
            chart->removeSeries(series);
            delete series;
        }
    }
    if (c.view->isHidden())
        return;
    const double bottom = c.value->min();
    for (HistoryEventGroup group : HistoryEventGroups) {
        QList<int> indices;
        for (int i = 0; i < m_shown.size(); ++i) {
            // The span is checked because the lines may arrive before the events: m_shown then
            // still holds the events of the previous span. The end is exclusive, as in
            // HistorySpan.
            if (historyEventGroup(m_shown[i].kind) == group && m_shown[i].timeMs >= m_span.fromMs &&
                m_shown[i].timeMs < m_span.toMs)
                indices.append(i);
        }
        if (indices.isEmpty())
            continue;
        auto* markers = new QScatterSeries;
        markers->setName(historyEventGroupName(group));
        markers->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        markers->setMarkerSize(8);
        markers->setColor(groupColour(group));
        markers->setBorderColor(Qt::white);
        QMultiHash<qint64, int> atTime;
        for (int i : std::as_const(indices)) {
            // Milliseconds since the epoch are whole numbers well within what a double holds
            // exactly, so the x of a hovered mark converts back to the key stored in atTime.
            markers->append(double(m_shown[i].timeMs), bottom);
            atTime.insert(m_shown[i].timeMs, i);
        }
        chart->addSeries(markers);
        markers->attachAxis(c.time);
        markers->attachAxis(c.value);
        for (QLegendMarker* marker : chart->legend()->markers(markers))
            marker->setVisible(false);
        // The numbers in atTime are positions in this very list, so the handler carries both; the
        // copy shares its data until one side changes.
        const QList<HistoryEvent> shown = m_shown;
        connect(markers, &QScatterSeries::hovered, this,
                [this, atTime, shown](const QPointF& at, bool state) {
                    if (!state) {
                        QToolTip::hideText();
                        return;
                    }
                    QList<int> here = atTime.values(qint64(at.x()));
                    // A multi-hash does not keep the values of a key in ascending order; sorting
                    // restores the order of m_shown.
                    std::sort(here.begin(), here.end());
                    QStringList lines;
                    for (int i : std::as_const(here)) {
                        // Checked before adding: eight events give eight lines and nothing more, a
                        // ninth gives the ellipsis in its place.
                        if (lines.size() == MarkerReadOutEvents) {
                            lines << u"…"_s;
                            break;
                        }
                        const HistoryEvent& event = shown[i];
                        lines << localTime(event.timeMs) + u"  "_s + historyEventRig(event) + u"  "_s +
                                     T::kindName(event.kind) + u"："_s + event.text;
                    }
                    if (!lines.isEmpty())
                        QToolTip::showText(QCursor::pos(), lines.join(u'\n'), this);
                });
    }
}

// Applies the filter to the events already loaded, without asking the store, then rebuilds the
// list and the marks. It serves both a new answer and a new choice of kind.
void HistoryWindow::showEvents()
{
    m_shown = filterEvents(m_allEvents, HistoryEventGroup(m_kind->currentData().toInt()));
    m_events->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_shown.size());
    // Newest first: the list reads from what just happened.
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        auto* item = new QTreeWidgetItem(
            QStringList{localTime(it->timeMs), historyEventRig(*it), T::kindName(it->kind), it->text});
        // The exact time for centreOn(); the column's text is only its formatted form.
        item->setData(0, Qt::UserRole, it->timeMs);
        item->setToolTip(1, it->identity);
        item->setToolTip(3, it->text);
        item->setForeground(2, groupColour(historyEventGroup(it->kind)));
        items.append(item);
    }
    m_events->addTopLevelItems(items);
    m_eventCount->setText(T::EventsShown.arg(m_shown.size()));
    for (HistoryChart chart :
         {HistoryChart::Hashrate, HistoryChart::Rigs, HistoryChart::Temperature, HistoryChart::Rejected})
        addMarkers(chart);
}

// Moves the time axes to an event while keeping the span's length: with 6 hours shown, an event at
// 11:00 gives 08:00 to 14:00. m_span and the loaded data stay unchanged, so the part outside the
// span is blank, and the next load moves the axes back.
void HistoryWindow::centreOn(qint64 ms)
{
    const qint64 half = m_span.length() / 2;
    for (Chart& c : m_charts)
        c.time->setRange(QDateTime::fromMSecsSinceEpoch(ms - half),
                         QDateTime::fromMSecsSinceEpoch(ms + half));
}

QString HistoryWindow::fileStem() const
{
    // A copy, so the replacements below do not reach the chooser: a rig "a/b 1" becomes "a_b_1".
    QString who = m_identity.isEmpty() ? T::FarmWide : m_rig->currentText();
    // A rig's name may hold what a file name cannot.
    for (QChar& ch : who) {
        if (ch == u'/' || ch == u'\\' || ch == u':' || ch == u'*' || ch == u'?' || ch == u'"' || ch == u'<' ||
            ch == u'>' || ch == u'|' || ch.isSpace())
            ch = u'_';
    }
    return T::WindowTitle + u'_' + who + u'_' +
           QDateTime::fromMSecsSinceEpoch(m_context.clock.now().toMSecsSinceEpoch())
               .toString(u"yyyyMMdd-HHmm"_s);
}

// Opens the save dialog without blocking; the saving happens when a file is chosen. The window may
// have refreshed by then, so what is saved is the data of that moment.
void HistoryWindow::chooseFile(const QString& name, const QString& title, const QString& filter,
                               const QString& suffix, bool (HistoryWindow::*save)(const QString&))
{
    // The dialog is made once per name and reused. Its save method is bound at creation, so a name
    // must always be passed with the same method.
    auto* dialog = findChild<QFileDialog*>(name);
    if (!dialog) {
        dialog = new QFileDialog(this, title);
        dialog->setObjectName(name);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(filter);
        dialog->setDefaultSuffix(suffix);
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        connect(dialog, &QFileDialog::fileSelected, this,
                [this, save](const QString& path) { (this->*save)(path); });
    }
    // Set at each opening, since the rig and the time in the proposed name change.
    dialog->selectFile(fileStem() + u'.' + suffix);
    dialog->open();
}

// Failures are reported to the user here; callers only pass the outcome on and need no message of
// their own.
bool HistoryWindow::writeFile(const QString& path, const QByteArray& data)
{
    const AtomicFile::Result written = AtomicFile::write(path, data, AtomicFile::Readable);
    if (!written)
        m_prompter->warn(T::WindowTitle,
                         T::SaveFailed + QDir::toNativeSeparators(path) + u"\n"_s + written.reason());
    return bool(written);
}

// Writes the whole loaded span, also when centreOn() has moved the axes.
bool HistoryWindow::saveLinesCsv(const QString& path)
{
    // With a byte order mark, so that a spreadsheet reads the Chinese headings.
    return writeFile(path, "\xEF\xBB\xBF" + linesCsv(m_lines).toUtf8());
}

// Writes only the events that pass the filter, in the order of m_shown, which is the reverse of
// the list on screen.
bool HistoryWindow::saveEventsCsv(const QString& path)
{
    return writeFile(path, "\xEF\xBB\xBF" + eventsCsv(m_shown).toUtf8());
}

bool HistoryWindow::savePng(const QString& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Takes the chart area as it looks now, at its present size and with any shift by centreOn();
    // charts hidden in this view are not in the picture.
    m_chartArea->grab().save(&buffer, "PNG");
    return writeFile(path, png);
}

void HistoryWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window as in a dialog, which a plain QWidget does not do by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
