#pragma once

#include "history/historyview.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class Clock;
class HistoryStore;
class Prompter;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QDateTimeEdit;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTreeWidget;
class QValueAxis;

// What the window reads from and speaks through; the front end owns them.
struct HistoryContext {
    HistoryStore& store;
    Prompter& prompter;
    const Clock& clock;
};

// "历史曲线": the farm's or one rig's history as time charts, with the
// events as markers on them and in a list beside them, over a range of the
// last 6 hours … 180 days or a custom one; the series and the events export
// as CSV, the charts as PNG.
//
// Everything comes from the store's queries, which answer on its reader
// thread: the window asks, shows 正在读取 and draws when the answer comes; a
// newer question (another rig, another range) makes an older answer be
// dropped when it arrives. The charts' lines break where nothing was
// recorded.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a new window in the farm view; the front end keeps it to one.
    static HistoryWindow* open(QWidget* parent, const HistoryContext& context);
    ~HistoryWindow() override;

    // The rig view of this rig (the farm view for an empty identity); name
    // labels the rig until the history's own list of rigs has it.
    void showRig(const QString& identity, const QString& name = {});
    void setRange(HistoryRange range);

    QString identity() const { return m_identity; }
    HistorySpan span() const { return m_span; }
    // A query is out: what shows is not the answer to the current question yet.
    bool isLoading() const { return m_pending > 0; }
    const QList<HistoryLine>& lines() const { return m_lines; }
    // The events of the list, as filtered.
    const QList<HistoryEvent>& shownEvents() const { return m_shown; }

    // The exports; a failure is told through the prompter.
    bool saveLinesCsv(const QString& path);
    bool saveEventsCsv(const QString& path);
    bool savePng(const QString& path);

signals:
    // The answers to the current question are shown.
    void loaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit HistoryWindow(const HistoryContext& context);
    void buildControls();
    QChartView* makeChart(HistoryChart chart, const QString& name, const QString& title,
                          const QString& axisTitle);

    void loadRigs();
    void reload();
    void rangeChosen();
    void rigChosen();
    void showLines();
    void showEvents();
    void fillChart(HistoryChart chart);
    void addMarkers(HistoryChart chart);
    void centreOn(qint64 ms);
    void chooseFile(const QString& name, const QString& title, const QString& filter, const QString& suffix,
                    bool (HistoryWindow::*save)(const QString&));
    bool writeFile(const QString& path, const QByteArray& data);
    QString fileStem() const;
    void finishOne();
    template <typename T, typename Done> void watch(const QFuture<T>& future, Done done);

    HistoryContext m_context;
    std::unique_ptr<Prompter> m_prompter;

    QComboBox* m_rig = nullptr;
    QComboBox* m_range = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QComboBox* m_kind = nullptr;
    QTreeWidget* m_events = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_eventCount = nullptr;
    QWidget* m_chartArea = nullptr;
    struct Chart {
        QChartView* view = nullptr;
        QDateTimeAxis* time = nullptr;
        QValueAxis* value = nullptr;
    };
    std::array<Chart, 4> m_charts;

    QString m_identity; // empty: the farm view
    HistorySpan m_span;
    QList<HistoryLine> m_lines;
    QList<HistoryEvent> m_allEvents; // as the store answered
    QList<HistoryEvent> m_shown;     // as the filter lets through
    quint64 m_generation = 0;        // of the current question
    int m_pending = 0;
    QString m_failure;
    QTimer m_refresh;    // the ranges that end now follow it
    QTimer m_customEdit; // a custom range is asked for once the typing rests
};
