// The table of windows at work in the real main window: the menus and the
// tray built from it as designed, every item resolving to a window and a
// page of the manual, and the windows that are open once kept to one.

#include "alarms/alarmsound.h"
#include "app/historywiring.h"
#include "app/monitorcore.h"
#include "app/windowtable.h"
#include "console/autostart.h"
#include "console/commandline.h"
#include "console/consolecontext.h"
#include "console/consoletable.h"
#include "console/mainwindow.h"
#include "console/rigtablemodel.h"
#include "console/rigtableview.h"
#include "consoletable/rigfarm.h"
#include "help/helpcontents.h"
#include "help/helpwindow.h"
#include "history/historystore.h"
#include "history/historywindow.h"
#include "lock/restorepassword.h"
#include "riglink/commandbatch.h"
#include "support/recordingprompter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The window front end's pieces, in a temporary folder.
struct FrontEnd {
    FrontEnd()
    {
        options.dataDir = dir.path();
        options.linkPort = 0;
        options.updatePort = 0;
        core = std::make_unique<MonitorCore>(options, prompter);
        window = std::make_unique<MainWindow>(ConsoleContext{
            core->settings, core->runLog, prompter, core->service, autostart, u"/opt/rigmonitor"_s, {}});
        table = std::make_unique<ConsoleTable>(
            *window,
            ConsoleContext{core->settings, core->runLog, prompter, core->service, autostart, {}, {}});
        batch = std::make_unique<CommandBatch>(core->service.registry(), core->service.link(), core->runLog,
                                               prompter);
        sound = std::make_unique<AlarmSound>(core->runLog, u"/nonexistent/soundcheck"_s);
        password = std::make_unique<RestorePassword>(core->settings);
        history = std::make_unique<HistoryStore>(dir.filePath(u"history"_s));
        history->open();
        windows = std::make_unique<WindowTable>(windowEntries({
            *window,
            *table,
            core->settings,
            prompter,
            {core->service, *batch, core->runLog, prompter, core->settings},
            *sound,
            dir.filePath(u"RING.mp3"_s),
            {core->settings, core->web, prompter, core->runLog, core->machineId, {}, {}},
            {core->service.registry(), core->service.link(), core->io, core->runLog, prompter, 0, dir.path()},
            *password,
            {core->settings, core->web, core->service.registry(), core->runLog, prompter, dir.path()},
            core->clock,
            history.get(),
        }));
        placed = window->addWindows(windows->commands());
        wireHistoryViews(*window, *table, *windows, core->service, history.get(), core->clock);
    }

    ~FrontEnd()
    {
        // The windows go with their owner, before the objects they work on;
        // the table is the main window's child.
        windows.reset();
        table.reset();
        window.reset();
    }

    QAction* action(const QString& objectName) const { return window->action(objectName); }

    QTemporaryDir dir;
    CommandLineOptions options;
    RecordingPrompter prompter;
    Autostart autostart{dir.filePath(u"autostart"_s)};
    std::unique_ptr<MonitorCore> core;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ConsoleTable> table;
    std::unique_ptr<CommandBatch> batch;
    std::unique_ptr<AlarmSound> sound;
    std::unique_ptr<RestorePassword> password;
    std::unique_ptr<HistoryStore> history;
    std::unique_ptr<WindowTable> windows;
    bool placed = false;
};

// A menu as the operator reads it: "-" for a separator, "~" before a hidden
// item, the hotkey after a tab.
QStringList shown(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out << u"-"_s;
            continue;
        }
        QString item = (action->isVisible() ? QString() : u"~"_s) + action->text();
        if (!action->shortcut().isEmpty())
            item += u'\t' + action->shortcut().toString(QKeySequence::PortableText);
        out << item;
    }
    return out;
}

// The windows on the screen (the main window is not shown in these tests).
QList<QWidget*> shownWindows()
{
    QList<QWidget*> out;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            out << window;
    }
    return out;
}

} // namespace

class WindowTableTest : public QObject {
    Q_OBJECT
private slots:
    void menus_data();
    void menus();
    void everyItemResolves();
    void openOnce_data();
    void openOnce();
    void declinedWindowsSayWhy();
    void f1OpensThePageOfTheWindow();
    void tableMenuOpensTheRigsHistory();
};

void WindowTableTest::menus_data()
{
    QTest::addColumn<QString>("menu");   // title in the bar, or the popup's objectName
    QTest::addColumn<int>("position");   // place in the bar; -1 for a popup
    QTest::addColumn<QString>("prefix"); // objectName prefix of its items
    QTest::addColumn<QStringList>("items");

    const QString bar = u"菜单_"_s;
    QTest::newRow("开启监控") << u"开启监控"_s << 0 << bar
                              << QStringList{u"设置密码\tCtrl+F4"_s, u"-"_s, u"开始监控\tCtrl+F1"_s,
                                             u"关闭监控\tCtrl+F2"_s, u"退出监控\tCtrl+F3"_s};
    QTest::newRow("矿机操作") << u"矿机操作"_s << 1 << bar << QStringList{u"矿机设置\tShift+F1"_s,
                                                                          u"矿机托盘\tShift+F8"_s,
                                                                          u"-"_s,
                                                                          u"开始挖矿\tShift+F2"_s,
                                                                          u"停止挖矿\tShift+F3"_s,
                                                                          u"重启挖矿\tShift+F4"_s};
    QTest::newRow("批量表格") << u"批量表格"_s << 2 << bar
                              << QStringList{u"全部选择\tCtrl+A"_s, u"全部取消\tCtrl+G"_s,
                                             u"反向选择\tCtrl+K"_s, u"-"_s,
                                             u"搜索矿机\tCtrl+F"_s, u"下一个\tCtrl+N"_s};
    QTest::newRow("告警设置") << u"告警设置"_s << 3 << bar
                              << QStringList{u"告警参数"_s, u"微信告警"_s, u"~邮箱告警"_s};
    QTest::newRow("批量更新") << u"批量更新"_s << 4 << bar << QStringList{u"更新程序"_s};
    QTest::newRow("工具") << u"工具"_s << 5 << bar
                          << QStringList{u"收益计算"_s, u"价格收益"_s, u"收益对比"_s, u"历史曲线\tCtrl+H"_s};
    QTest::newRow("帮助") << u"帮助"_s << 6 << bar
                          << QStringList{u"使用说明"_s, u"关于我们"_s, u"访问官网"_s};
    QTest::newRow("右键表格菜单") << u"右键表格菜单"_s << -1 << u"右键_"_s
                                  << QStringList{u"设置矿机"_s, u"历史曲线"_s, u"重启挖矿"_s,
                                                 u"-"_s,        u"全部选择"_s, u"全部取消"_s,
                                                 u"反向选择"_s, u"-"_s,        u"删除选中"_s};
    QTest::newRow("托盘菜单") << u"托盘菜单"_s << -1 << u"托盘_"_s
                              << QStringList{u"收益计算"_s, u"价格收益"_s, u"收益对比"_s, u"历史曲线"_s,
                                             u"-"_s,        u"告警参数"_s, u"微信告警"_s, u"-"_s,
                                             u"使用说明"_s, u"关于我们"_s, u"访问官网"_s};
}

void WindowTableTest::menus()
{
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, prefix);
    QFETCH(QStringList, items);

    FrontEnd f;
    QVERIFY(f.placed);
    const QMenu* found = nullptr;
    if (position >= 0) {
        const QList<QAction*> titles = f.window->menuBar()->actions();
        QCOMPARE(titles.size(), 7);
        QCOMPARE(titles.at(position)->text(), menu);
        found = titles.at(position)->menu();
    } else {
        found = f.window->findChild<QMenu*>(menu);
        QCOMPARE(found, menu == u"托盘菜单"_s ? f.window->trayMenu() : f.window->tableMenu());
    }
    QVERIFY(found);
    QCOMPARE(shown(found), items);

    // Every item is found by its name.
    for (QAction* action : found->actions()) {
        if (action->isSeparator())
            continue;
        QCOMPARE(action->objectName(), prefix + action->text());
        QCOMPARE(f.action(action->objectName()), action);
    }
}

void WindowTableTest::everyItemResolves()
{
    // No item of the table resolves to nothing: a window to make, a page of
    // the manual, and an enabled item in the bar (and the tray when it is
    // there) that the operator can choose.
    FrontEnd f;
    QVERIFY(f.placed);
    QVERIFY(!f.windows->entries().isEmpty());
    for (const WindowEntry& entry : f.windows->entries()) {
        QVERIFY2(entry.make, qPrintable(entry.text));
        QVERIFY2(!HelpContents::manual().titleOf(entry.helpPage).isEmpty(), qPrintable(entry.helpPage));
        QAction* item = f.action(u"菜单_"_s + entry.text);
        QVERIFY2(item && item->isEnabled() && item->isVisible(), qPrintable(entry.text));
        QAction* tray = f.action(u"托盘_"_s + entry.text);
        QCOMPARE(tray != nullptr, entry.inTray);
        if (tray)
            QVERIFY(tray->isEnabled());
    }

    // A command naming a menu the bar does not have is refused whole.
    const int before = int(f.window->findChildren<QAction*>().size());
    QVERIFY(!f.window->addWindows({{u"工具"_s,
                                    u"甲"_s,
                                    {},
                                    false,
                                    [] {
                                    }},
                                   {u"无此菜单"_s, u"乙"_s, {}, true, [] {
                                    }}}));
    QCOMPARE(int(f.window->findChildren<QAction*>().size()), before);
}

void WindowTableTest::openOnce_data()
{
    QTest::addColumn<QString>("item");
    for (const QString& item : {u"设置密码"_s, u"告警参数"_s, u"收益计算"_s, u"价格收益"_s, u"收益对比"_s,
                                u"历史曲线"_s, u"使用说明"_s, u"关于我们"_s})
        QTest::newRow(qPrintable(item)) << item;
}

void WindowTableTest::openOnce()
{
    QFETCH(QString, item);
    FrontEnd f;
    QVERIFY(shownWindows().isEmpty());
    QAction* menu = f.action(u"菜单_"_s + item);
    QVERIFY(menu);
    menu->trigger();
    const QList<QWidget*> first = shownWindows();
    QCOMPARE(first.size(), 1);
    QPointer<QWidget> window = first.first();
    QCOMPARE(f.windows->openWindows().find(item), window.data());

    // Chosen again, from the bar or the tray: the same window, in front
    // (the password window with the cursor back in its first box).
    const bool password = item == u"设置密码"_s;
    if (password)
        window->findChild<QWidget*>(u"编辑框_设置密码"_s)->setFocus();
    window->showMinimized();
    menu->trigger();
    if (QAction* tray = f.action(u"托盘_"_s + item))
        tray->trigger();
    QCOMPARE(shownWindows(), first);
    QVERIFY(!window->isMinimized());
    if (password)
        QCOMPARE(window->focusWidget()->objectName(), u"编辑框_当前密码"_s);

    // Closed and gone, it is forgotten: the next choice makes a new one.
    window->close();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(f.windows->openWindows().find(item), nullptr);
    QCOMPARE(f.windows->openWindows().count(), 0);
    menu->trigger();
    QCOMPARE(shownWindows().size(), 1);
    QVERIFY(f.prompter.messages().isEmpty());
}

void WindowTableTest::declinedWindowsSayWhy()
{
    // Items whose window has nothing to work on say why and open nothing;
    // the next choice asks again.
    FrontEnd f;
    for (const QString& item : {u"矿机设置"_s, u"更新程序"_s, u"微信告警"_s}) {
        f.prompter.clear();
        f.action(u"菜单_"_s + item)->trigger();
        f.action(u"菜单_"_s + item)->trigger();
        QCOMPARE(f.prompter.messages().size(), 2);
        QCOMPARE(f.windows->openWindows().count(), 0);
    }
}

void WindowTableTest::f1OpensThePageOfTheWindow()
{
    FrontEnd f;
    QWidget* calculator = f.windows->open(u"收益计算"_s);
    QWidget* alarms = f.windows->open(u"告警参数"_s);
    QCOMPARE(f.windows->helpPageOf(calculator), u"帮助/outline_9.htm"_s);
    QCOMPARE(f.windows->helpPageOf(alarms), u"帮助/outline_29.htm"_s);

    f.windows->showHelp(alarms);
    auto* help = qobject_cast<HelpWindow*>(f.windows->openWindows().find(u"使用说明"_s));
    QVERIFY(help);
    QCOMPARE(help->currentTopic(), u"帮助/outline_29.htm"_s);
    // One help window, at the page of the window in use; the main window's is the first.
    f.windows->showHelp(f.window.get());
    QCOMPARE(f.windows->openWindows().find(u"使用说明"_s), help);
    QCOMPARE(help->currentTopic(), HelpContents::manual().firstTopic());
    f.windows->showHelp(calculator);
    QCOMPARE(help->currentTopic(), u"帮助/outline_9.htm"_s);
}

void WindowTableTest::tableMenuOpensTheRigsHistory()
{
    FrontEnd f;
    RigFeed feed(f.core->service.registry());
    feed.add(u"rig-1"_s);
    const RigKey second = feed.add(u"rig-2"_s);
    QTableView* table = f.window->rigTable();
    f.window->resize(1200, 600);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    // A right click on rig-2's row selects it; the menu's 历史曲线 opens its history.
    const int row = f.table->model().rowOf(second);
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, cell.center());
    QCOMPARE(f.table->tableView().selectedKey(), second);
    QAction* item = f.action(u"右键_历史曲线"_s);
    QVERIFY(item && item->isEnabled());
    item->trigger();
    auto* history = qobject_cast<HistoryWindow*>(f.windows->openWindows().find(u"历史曲线"_s));
    QVERIFY(history);
    QCOMPARE(history->identity(), u"pcid:pc-2"_s);
    QCOMPARE(history->findChild<QComboBox*>(u"组合框_矿机"_s)->currentText(), u"rig-2"_s);

    // Chosen for another rig, the same window turns to it.
    table->selectRow(f.table->model().rowOf(feed.add(u"rig-3"_s)));
    item->trigger();
    QCOMPARE(f.windows->openWindows().find(u"历史曲线"_s), history);
    QCOMPARE(history->identity(), u"pcid:pc-3"_s);
}

QTEST_MAIN(WindowTableTest)
#include "tst_windowtable.moc"
