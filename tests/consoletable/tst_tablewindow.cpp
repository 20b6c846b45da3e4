/*
 * Drives the console's main window and rig table with simulated mouse and keyboard input, then
 * checks the model, selection, status bar, tray text, tooltip and search window. Each test builds
 * its own TableWindow, which holds the service, the window and their settings in a temporary
 * folder. RigFeed works on the service's registry directly, so rigs appear without a network
 * connection, and the table, status bar and tray follow that registry. Updates can be coalesced,
 * so a test may have to call flushUpdates or wait with a QTRY macro before reading them.
 */
#include "tst_tablewindow.h"

#include "base/cp936.h"
#include "base/iothread.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "console/autostart.h"
#include "console/consolecontext.h"
#include "console/consoletable.h"
#include "console/consoletexts.h"
#include "console/desktopintegration.h"
#include "console/mainwindow.h"
#include "console/rigtablemodel.h"
#include "console/rigtableview.h"
#include "console/rigtooltip.h"
#include "console/searchwindow.h"
#include "console/statuspanels.h"
#include "console/tabletexts.h"
#include "rigfarm.h"
#include "riglink/monitorservice.h"
#include "support/recordingprompter.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString fileIn(const QTemporaryDir& dir, const QString& name)
{
    return dir.path() + u'/' + name;
}

// The real main window with the rig table set up, over a monitoring service
// on a free loopback port, in a temporary folder.
struct TableWindow {
    // The window and table are made in the body, once the members their contexts refer to exist. A
    // window that does not become active only gives a warning here, but tests that send keyboard
    // shortcuts may then fail later.
    explicit TableWindow(const QString& chatGroup = QString())
        : settings(fileIn(dir, u"config.ini"_s), writeInstall(chatGroup)), runLog(clock),
          service(settings, runLog, prompter, clock, io, 0), autostart(fileIn(dir, u"autostart"_s)),
          feed(service.registry())
    {
        window.emplace(
            ConsoleContext{settings, runLog, prompter, service, autostart, u"/opt/rigmonitor"_s, {}});
        table =
            new ConsoleTable(*window, ConsoleContext{settings, runLog, prompter, service, autostart, {}, {}});
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(&*window))
            qWarning("main window not active");
    }

    ~TableWindow()
    {
        // The window goes first, while the service, settings and prompter it refers to still
        // exist. Left to the member destructors, it would still be there when the service stops.
        window.reset();
        service.stop();
    }

    // Runs while settings is being initialised, so it may use only members declared earlier, here
    // dir. The path is returned even without a chat group, when no file is written. The QFile
    // closes on return, so the encoded bytes are on disk before Settings is constructed.
    QString writeInstall(const QString& chatGroup)
    {
        const QString path = fileIn(dir, u"install.ini"_s);
        QFile file(path);
        if (!chatGroup.isEmpty() && file.open(QIODevice::WriteOnly))
            file.write(Cp936::encode(u"[监控器]\r\nQQ群="_s + chatGroup + u"\r\n"_s));
        return path;
    }

    QTableView* view() const { return window->rigTable(); }
    RigTableModel& model() const { return table->model(); }
    QPoint cellCentre(int row, int column) const
    {
        return view()->visualRect(model().index(row, column)).center();
    }
    RigKey selectedKey() const { return table->tableView().selectedKey(); }

    // Mouse on the table as the platform delivers it (press, release, the
    // double-click and context-menu events Qt makes of them).
    QPoint inWindow(const QPoint& viewportPos) const
    {
        // Mouse events are sent to the QWindow, which takes positions relative to the window,
        // while visualRect gives viewport coordinates. Without this mapping the clicks would land
        // in the wrong place.
        return view()->viewport()->mapTo(&*window, viewportPos);
    }
    void click(int row, int column, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(window->windowHandle(), button, {}, inWindow(cellCentre(row, column)));
    }
    void doubleClick(int row, int column) const
    {
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, inWindow(cellCentre(row, column)));
    }
    void moveTo(int row, int column) const
    {
        QTest::mouseMove(window->windowHandle(), inWindow(cellCentre(row, column)));
    }

    // Members are built in this order and destroyed in reverse: dir comes first because the file
    // paths are made from it, and service needs settings, runLog, prompter, clock and io before
    // it.
    QTemporaryDir dir;
    ManualClock clock;
    RecordingPrompter prompter;
    Settings settings;
    RunLog runLog;
    IoThread io;
    MonitorService service;
    Autostart autostart;
    RigFeed feed;
    std::optional<MainWindow> window;
    ConsoleTable* table = nullptr;
};

// Names count up while hashrates fall: with count 3 the speeds are 30, 20 and 10. keys[i] belongs
// to rig(i + 1) and, until the table is sorted or rows are deleted, to row i. The flush brings the
// model up to date before a test acts on it.
QList<RigKey> addRigs(TableWindow& w, int count)
{
    QList<RigKey> keys;
    for (int i = 0; i < count; ++i)
        keys.append(w.feed.add(u"rig%1"_s.arg(i + 1), u"ETH"_s, QString::number(10 * (count - i))));
    w.model().flushUpdates();
    return keys;
}

} // namespace

void TableWindowTest::tableAsDesigned()
{
    TableWindow w;
    QTableView* view = w.view();
    QCOMPARE(view->objectName(), TableTexts::TableName);
    QHeaderView* header = view->horizontalHeader();
    QList<int> widths;
    QStringList titles;
    for (int column = 0; column < header->count(); ++column) {
        widths << header->sectionSize(column);
        titles << w.model().headerData(column, Qt::Horizontal).toString();
    }
    QCOMPARE(widths, (QList<int>{20, 95, 140, 85, 85, 120, 190, 340, 65, 50}));
    QCOMPARE(titles, (QStringList{QString(), u"矿工"_s, u"总算力"_s, u"Shares"_s, u"Rejected"_s,
                                  u"运行时间"_s, u"矿池延时"_s, u"GPU情况"_s, u"币种"_s, u"IP"_s}));
    // QFont::family gives the requested family, not the one the system substituted, so the check
    // holds on machines without this font.
    QCOMPARE(view->font().family(), u"微软雅黑"_s);
    QCOMPARE(view->font().pixelSize(), 12);
    QVERIFY(view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(header->sectionsMovable());
    QVERIFY(header->isVisible());
}

void TableWindowTest::tickBoxClick()
{
    TableWindow w;
    const QList<RigKey> keys = addRigs(w, 3);

    w.click(1, RigTableModel::Tick);
    QCOMPARE(w.model().tickedKeys(), QList<RigKey>{keys[1]});
    w.click(1, RigTableModel::Tick);
    QVERIFY(w.model().tickedKeys().isEmpty());

    // A click elsewhere on the row selects it and ticks nothing.
    w.click(2, RigTableModel::Gpu);
    QVERIFY(w.model().tickedKeys().isEmpty());
    QCOMPARE(w.selectedKey(), keys[2]);
}

void TableWindowTest::headerClickSorts()
{
    TableWindow w;
    const QList<RigKey> keys{w.feed.add(u"a"_s, u"ETH"_s, u"20"_s), w.feed.add(u"b"_s, u"ETH"_s, u"30"_s),
                             w.feed.add(u"c"_s, u"ETH"_s, u"10"_s)};
    QHeaderView* header = w.view()->horizontalHeader();
    // Twenty pixels into the section keeps the press clear of its edge, where a header can start
    // resizing the column instead of sorting.
    const QPoint speedHeader(header->sectionViewportPosition(RigTableModel::Speed) + 20,
                             header->height() / 2);
    const auto order = [&w] {
        QList<RigKey> out;
        for (int row = 0; row < w.model().rowCount(); ++row)
            out << w.model().keyAt(row);
        return out;
    };

    // Speeds are a 20, b 30, c 10, so the first click sorts ascending to c, a, b and the second
    // descending to b, a, c.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, speedHeader);
    QCOMPARE(order(), (QList<RigKey>{keys[2], keys[0], keys[1]}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, speedHeader);
    QCOMPARE(order(), (QList<RigKey>{keys[1], keys[0], keys[2]}));
    // Third click: back to the order in which the rigs arrived.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, speedHeader);
    QCOMPARE(order(), keys);
}

void TableWindowTest::selectionCommandsFromMenus()
{
    TableWindow w;
    const QList<RigKey> keys = addRigs(w, 4);
    w.view()->setFocus();
    const QList<RigKey> none;

    QTest::keyClick(w.view(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.model().tickedKeys(), keys);
    QTest::keyClick(w.view(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(w.model().tickedKeys(), none);
    w.model().setTicked(0, true);
    QTest::keyClick(w.view(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(w.model().tickedKeys(), keys.mid(1));

    // 删除选中 in the popup: ticked offline rigs go, online ones stay.
    w.feed.disconnect(keys[1]);
    // Now keys[1] is ticked and offline, keys[0] offline but unticked, keys[2] and keys[3] ticked
    // but online. Only the first meets both conditions, so three rows remain, and it must leave
    // the service's registry as well as the table.
    w.feed.disconnect(keys[0]);
    QAction* remove = w.window->action(u"右键_删除选中"_s);
    QVERIFY(remove->isEnabled());
    remove->trigger();
    QCOMPARE(w.model().rowCount(), 3);
    QCOMPARE(w.model().tickedKeys(), keys.mid(2));
    QVERIFY(!w.service.registry().find(keys[1]));
    QVERIFY(w.service.registry().find(keys[0]));

    for (const QString& name : {u"右键_全部选择"_s, u"右键_全部取消"_s, u"右键_反向选择"_s}) {
        QAction* action = w.window->action(name);
        QVERIFY2(action && action->isEnabled(), qPrintable(name));
    }
    w.window->action(u"右键_全部选择"_s)->trigger();
    QCOMPARE(w.model().tickedKeys().size(), 3);
}

void TableWindowTest::selectionSurvivesUpdates()
{
    TableWindow w;
    const QList<RigKey> keys = addRigs(w, 200);
    // The selected rig (151) and the ticked one (7) both have odd indexes, so the deletion of the
    // even ones further down must leave them alone.
    const RigKey chosen = keys[151];
    w.table->tableView().selectRow(w.model().rowOf(chosen));
    w.model().setTicked(w.model().rowOf(keys[7]), true);

    // Five rounds of reports come without the event loop running in between. The wait ends when
    // the last value, 4, shows, and the selection must have survived that refresh.
    for (int i = 0; i < 5; ++i)
        w.feed.report(keys, QString::number(i));
    QTRY_COMPARE(w.model().cellText(0, RigTableModel::Speed), u"4"_s);
    QCOMPARE(w.selectedKey(), chosen);

    w.view()->sortByColumn(RigTableModel::Miner, Qt::DescendingOrder);
    QCOMPARE(w.selectedKey(), chosen);

    // Deleting many scattered rows at once keeps the selected rig too.
    for (int i = 0; i < 200; i += 2) {
        // Rows are looked up by key each time because the sort has broken the link between list
        // index and row. Indexes 0, 2 up to 198 give the 100 rigs to delete.
        w.feed.disconnect(keys[i]);
        w.model().setTicked(w.model().rowOf(keys[i]), true);
    }
    QCOMPARE(w.model().deleteTickedOffline(), 100);
    QCOMPARE(w.selectedKey(), chosen);
    QCOMPARE(w.model().tickedKeys(), QList<RigKey>{keys[7]});
}

void TableWindowTest::rightClickShowsContextMenu()
{
    TableWindow w;
    addRigs(w, 2);
    QMenu* menu = w.window->tableMenu();
    QCOMPARE(menu->objectName(), TableTexts::ContextMenuName);
    w.click(1, RigTableModel::Coin, Qt::RightButton);
    QTRY_VERIFY(menu->isVisible());
    // The menu's position is in screen coordinates, so the cell centre is mapped to the screen
    // too; the margin allows a small offset from the pointer.
    const QPoint mouse = w.view()->viewport()->mapToGlobal(w.cellCentre(1, RigTableModel::Coin));
    QVERIFY((menu->pos() - mouse).manhattanLength() < 50);
    menu->close();
}

void TableWindowTest::doubleClickTargetsOneRig()
{
    TableWindow w;
    const QList<RigKey> keys = addRigs(w, 3);
    QSignalSpy activated(w.table, &ConsoleTable::rigActivated);

    w.doubleClick(2, RigTableModel::Miner);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).value<RigKey>(), keys[2]);
    // On the tick box a double-click is ticking, not a command.
    w.doubleClick(1, RigTableModel::Tick);
    QCOMPARE(activated.count(), 1);
}

void TableWindowTest::statusBarPanels()
{
    TableWindow w(u"123456789"_s);
    StatusPanels& panels = w.table->statusPanels();
    QCOMPARE(w.window->statusBar()->objectName(), TableTexts::StatusBarName);
    // Fifteen texts: labels and values alternate at indexes 0 to 13, and the slogan with the chat
    // group from install.ini is at 14. A coin's hashrate sits one index after its name, for
    // example ZEC at 2 and its value at 3.
    QCOMPARE(panels.texts(),
             (QStringList{u"在线矿机总数"_s, u"0"_s, u"ZEC"_s, u"0 H/s"_s, u"ETH"_s, u"0 Mh/s"_s, u"ETC"_s,
                          u"0 Mh/s"_s, u"XMR"_s, u"0 H/s"_s, u"ETP"_s, u"0 Mh/s"_s, u"BTG"_s, u"0 H/s"_s,
                          u"岚迈-矿工,让挖矿变得更简单,QQ交流群：123456789"_s}));
    // There is no entry for index 14, the slogan, hence the size checks before this list is read.
    const QList<int> widths{80, 50, 30, 100, 30, 100, 30, 100, 30, 100, 30, 100, 30, 100};
    for (int i = 0; i < StatusPanels::PanelCount; ++i) {
        QLabel* panel = panels.panel(i);
        QVERIFY(panel->isVisible());
        // Labels raised, values sunken; the slogan is a label.
        const bool label = i % 2 == 0 || i == 14;
        QCOMPARE(panel->frameShadow(), label ? QFrame::Raised : QFrame::Sunken);
        // The designed widths are minimums; a wider text is never cut.
        if (i < widths.size()) {
            QVERIFY2(panel->width() >= widths[i], qPrintable(QString::number(i)));
            QVERIFY2(panel->width() >= panel->sizeHint().width(), qPrintable(panel->text()));
        }
    }
    // The chat-group number shows whole even where the slogan does not fit,
    // and no panel vanishes at the smallest width the window takes.
    for (const int width : {1232, 900, 600}) {
        // The designed widths alone add up to 910, so at 900 and 600 the checks can pass only if
        // the window stays wider than asked: QWidget::resize stops at the minimum size. The short
        // wait lets the layout settle before geometry is read.
        w.window->resize(width, 694);
        QTest::qWait(20);
        QVERIFY2(panels.panel(14)->text().endsWith(u"123456789"_s), qPrintable(panels.panel(14)->text()));
        for (int i = 0; i < StatusPanels::PanelCount; ++i) {
            QLabel* panel = panels.panel(i);
            QVERIFY(panel->isVisible());
            QVERIFY(panel->geometry().right() <= w.window->statusBar()->width());
            if (i < widths.size())
                QVERIFY2(panel->width() >= widths[i], qPrintable(QString::number(i)));
        }
    }
    w.window->resize(1232, 694);

    w.feed.add(u"a"_s, u"ETH"_s, u"30.25"_s);
    w.feed.add(u"b"_s, u"ZEC"_s, u"500"_s);
    // Only the online count is waited for. The hashrate panels below are read without a further
    // wait, so they have to be up to date by the time the count is.
    QTRY_COMPARE(panels.panel(1)->text(), u"2"_s);
    // The coin column shows coin and agent version whole.
    QHeaderView* header = w.view()->horizontalHeader();
    const QString coinText = w.model().cellText(0, RigTableModel::Coin);
    QVERIFY(!coinText.isEmpty());
    QVERIFY2(header->sectionSize(RigTableModel::Coin) >= w.view()->fontMetrics().horizontalAdvance(coinText),
             qPrintable(coinText));
    QCOMPARE(panels.panel(3)->text(), u"500 H/s"_s);
    QCOMPARE(panels.panel(5)->text(), u"30.25 Mh/s"_s);

    // A double-click on the bar is taken and changes nothing.
    QSignalSpy doubleClicked(&panels, &StatusPanels::doubleClicked);
    QTest::mouseDClick(panels.panel(14), Qt::LeftButton);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(panels.texts().last(), u"岚迈-矿工,让挖矿变得更简单,QQ交流群：123456789"_s);
}

void TableWindowTest::trayShowsRunningSummary()
{
    TableWindow w;
    QCOMPARE(w.window->desktop().toolTip(), ConsoleTexts::WindowCaption);
    // Until the service runs, the tray shows just the window caption. Starting it must switch the
    // text at once, since that is compared without a wait, while the count of rigs added
    // afterwards may arrive later.
    QVERIFY(w.service.start());
    QCOMPARE(w.window->desktop().toolTip(), u"正在运行，在线矿工数：0"_s);
    w.feed.add(u"a"_s);
    w.feed.add(u"b"_s);
    QTRY_COMPARE(w.window->desktop().toolTip(), u"正在运行，在线矿工数：2"_s);
}

void TableWindowTest::tooltipOnHover()
{
    TableWindow w;
    const QList<RigKey> keys = addRigs(w, 3);
    // The name changes after the model was flushed. The balloon is compared with HTML made from
    // the registry's rig, so it has to show the new name.
    w.feed.setField(keys[1], StatusField::Miner, u"<i>rig</i>"_s);
    QWidget* viewport = w.view()->viewport();
    auto* balloon = w.window->findChild<QLabel*>(TableTexts::TooltipName);
    QVERIFY(balloon);
    const auto hover = [viewport](const QPoint& at) {
        // Sending the help event straight to the viewport avoids waiting for the hover delay.
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    };

    const QPoint at = w.cellCentre(1, RigTableModel::Gpu);
    hover(at);
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->text(), rigTooltipHtml(*w.service.registry().find(keys[1])));
    QVERIFY(balloon->geometry().contains(viewport->mapToGlobal(at) + QPoint(4, 20)));

    // Moving along the row keeps it; another row or empty space hides it.
    w.moveTo(1, RigTableModel::Miner);
    QVERIFY(balloon->isVisible());
    w.moveTo(2, RigTableModel::Miner); // under the balloon: the table still sees the mouse
    QVERIFY(!balloon->isVisible());
    hover(w.cellCentre(0, RigTableModel::Miner));
    QVERIFY(balloon->isVisible());
    // Row 2 is the last one, so 40 pixels below its bottom edge there is no rig to describe.
    const QPoint below(at.x(), w.view()->visualRect(w.model().index(2, 0)).bottom() + 40);
    hover(below);
    QVERIFY(!balloon->isVisible());
}

void TableWindowTest::searchWindow()
{
    TableWindow w;
    const QList<RigKey> keys = addRigs(w, 30);
    w.feed.add(u"other"_s, u"ZEC"_s);

    QTest::keyClick(&*w.window, Qt::Key_F, Qt::ControlModifier);
    SearchWindow& search = w.table->searchWindow();
    QTRY_VERIFY(search.isVisible());
    QCOMPARE(search.windowTitle(), u"搜索"_s);
    auto* field = search.findChild<QComboBox*>(TableTexts::SearchFieldName);
    auto* text = search.findChild<QLineEdit*>(TableTexts::SearchTextName);
    auto* find = search.findChild<QPushButton*>(TableTexts::SearchButtonName);
    QVERIFY(field && text && find);
    QCOMPARE(field->geometry(), QRect(8, 5, 64, 24));
    QCOMPARE(text->geometry(), QRect(84, 4, 196, 24));
    QCOMPARE(find->geometry(), QRect(213, 37, 64, 24));
    QCOMPARE(find->text(), u"查找"_s);
    for (QWidget* control : std::initializer_list<QWidget*>{field, text, find})
        QVERIFY(search.rect().contains(control->geometry()));
    QCOMPARE(search.minimumSize(), search.maximumSize());
    QCOMPARE(field->currentText(), u"矿工"_s);

    // "rig2" is part of rig2 and rig20..rig29: Enter finds the first.
    QTest::keyClicks(text, u"RIG2"_s);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(w.selectedKey(), keys[1]);
    // 下一个 works from the search window and from the main window.
    QTest::keyClick(text, Qt::Key_N, Qt::ControlModifier);
    // keys[19] is rig20, the next name in table order that contains the text; the following step
    // moves on to rig21 at keys[20].
    QCOMPARE(w.selectedKey(), keys[19]);
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*w.window));
    QTest::keyClick(&*w.window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.selectedKey(), keys[20]);
    // The row found is brought into view.
    const QRect shown = w.view()->visualRect(w.model().index(w.model().rowOf(keys[20]), 1));
    QVERIFY(w.view()->viewport()->rect().contains(shown));

    // Index 1 is the coin field. Only the rig named other has ZEC, so the search must end with
    // that rig selected.
    field->setCurrentIndex(1);
    text->clear();
    QTest::keyClicks(text, u"zec"_s);
    QTest::mouseClick(find, Qt::LeftButton);
    QCOMPARE(w.model().cellText(w.model().rowOf(w.selectedKey()), RigTableModel::Miner), u"other"_s);
    // The two misses give different messages: going on past the only ZEC rig gives the first text,
    // and a fresh search for a coin that no rig has gives the second.
    QTest::keyClick(text, Qt::Key_N, Qt::ControlModifier);
    text->setText(u"btc"_s);
    find->click();
    QCOMPARE(w.prompter.messages().size(), 2);
    QCOMPARE(w.prompter.messages().at(0).title, u"搜索"_s);
    QCOMPARE(w.prompter.texts(), (QStringList{u"未找到"_s, u"没有查询到"_s}));
}

void TableWindowTest::paintsAbsurdValues()
{
    TableWindow w;
    QString gpus;
    for (int i = 0; i < 10000; ++i)
        gpus += u"GPU%1[65℃,30.00Mh/s]"_s.arg(i);
    // The name has 2,097,152 characters, the GPU text about 219,000, and the hashrate is no
    // number. The flush below puts them into the model before anything is painted.
    const RigKey big = w.feed.add(QString(2 * 1024 * 1024, u'矿'), u"ETH"_s, u"abc"_s);
    w.feed.setField(big, StatusField::Gpu, gpus);
    w.model().flushUpdates();
    // grab renders the view before it returns, so these texts go through the cell painting in this
    // very call.
    const QImage image = w.view()->grab().toImage();
    QVERIFY(!image.isNull());
    // Only the start of the name is compared, which leaves the model free to shorten it.
    const QString miner = w.model().data(w.model().index(0, RigTableModel::Miner)).toString();
    QVERIFY(miner.startsWith(u"矿矿矿"_s));
}
