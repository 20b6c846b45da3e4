#include "consolefixture.h"
#include "tst_consoleui.h"

#include "console/runlogmodel.h"
#include "console/runlogview.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

using namespace Qt::StringLiterals;

void TestConsoleUi::runLogView()
{
    ConsoleFixture f;
    MainWindow& window = f.show();
    RunLogView* view = window.runLogView();
    const QAbstractItemModel* model = view->model();

    // A fresh start: empty, with its two titles, header shown but inert.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"时间"_s);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"内容"_s);
    QVERIFY(!view->header()->isHidden());
    QVERIFY(!view->header()->sectionsClickable());
    QCOMPARE(view->header()->sectionSize(0), RunLogView::TimeWidth);
    QVERIFY(view->header()->sectionSize(1) >= RunLogView::TextWidth);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);

    f.clock.set(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    f.runLog.add(u"\r\n矿工：rig-7\r\n上线"_s);
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), u"2026-03-04 05:06:07"_s);
    // One line, as the log file writes it.
    QCOMPARE(model->index(0, 1).data().toString(), u"矿工：rig-7 / 上线"_s);
    const Qt::ItemFlags flags = model->flags(model->index(0, 1));
    QVERIFY(!(flags & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));

    // A double-click selects the row and does nothing else.
    const QPoint cell = view->visualRect(model->index(0, 1)).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(!view->findChild<QLineEdit*>());
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(f.prompter.messages().isEmpty());
}

void TestConsoleUi::runLogBurstKeepsCap()
{
    ConsoleFixture f;
    MainWindow& window = f.show();
    RunLogView* view = window.runLogView();
    QAbstractItemModel* model = view->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // First a burst that is shown, then one that pushes those rows out and
    // some of its own entries too before they were ever shown.
    const int first = 3000;
    for (int i = 0; i < first; ++i)
        f.runLog.add(u"entry %1"_s.arg(i));
    QTRY_COMPARE(model->rowCount(), first);
    for (int i = first; i < first + RunLog::MaxEntries + 200; ++i)
        f.runLog.add(u"entry %1"_s.arg(i));
    QTRY_COMPARE(model->rowCount(), RunLog::MaxEntries);

    // Row for row what the run log keeps, the newest at the bottom and in view.
    const auto& entries = f.runLog.entries();
    QCOMPARE(int(entries.size()), RunLog::MaxEntries);
    for (int row = 0; row < RunLog::MaxEntries; ++row) {
        if (model->index(row, 1).data().toString() != entries[std::size_t(row)].text)
            QFAIL(qPrintable(u"row %1 shows %2"_s.arg(row).arg(model->index(row, 1).data().toString())));
    }
    QScrollBar* scroll = view->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0 && scroll->value() == scroll->maximum());
}
