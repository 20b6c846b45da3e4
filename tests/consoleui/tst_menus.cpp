#include "consolefixture.h"
#include "tst_consoleui.h"

#include "console/desktopintegration.h"
#include "console/runlogview.h"

#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {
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

QStringList enabledItems(const MainWindow& window)
{
    QStringList out;
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (!action->objectName().isEmpty() && action->isEnabled())
            out << action->objectName();
    }
    out.sort();
    return out;
}
} // namespace

void TestConsoleUi::menus_data()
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
                          << QStringList{u"收益计算"_s, u"价格收益"_s, u"收益对比"_s};
    QTest::newRow("帮助") << u"帮助"_s << 6 << bar
                          << QStringList{u"使用说明"_s, u"关于我们"_s, u"访问官网"_s};
    QTest::newRow("右键表格菜单") << u"右键表格菜单"_s << -1 << u"右键_"_s
                                  << QStringList{u"设置矿机"_s, u"重启挖矿"_s, u"-"_s, u"全部选择"_s,
                                                 u"全部取消"_s, u"反向选择"_s, u"-"_s, u"删除选中"_s};
    QTest::newRow("托盘菜单") << u"托盘菜单"_s << -1 << u"托盘_"_s
                              << QStringList{u"收益计算"_s, u"价格收益"_s, u"收益对比"_s, u"-"_s,
                                             u"告警参数"_s,  u"微信告警"_s, u"-"_s,        u"使用说明"_s,
                                             u"关于我们"_s,  u"访问官网"_s};
}

void TestConsoleUi::menus()
{
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, prefix);
    QFETCH(QStringList, items);

    ConsoleFixture f;
    MainWindow& window = f.open();

    const QMenu* found = nullptr;
    if (position >= 0) {
        const QList<QAction*> titles = window.menuBar()->actions();
        QCOMPARE(titles.size(), 7);
        QCOMPARE(titles.at(position)->text(), menu);
        found = titles.at(position)->menu();
    } else {
        found = window.findChild<QMenu*>(menu);
        QCOMPARE(found, menu == u"托盘菜单"_s ? window.trayMenu() : window.tableMenu());
    }
    QVERIFY(found);
    QCOMPARE(shown(found), items);

    // Every item is found by its name, which later work connects to.
    for (QAction* action : found->actions()) {
        if (action->isSeparator())
            continue;
        QCOMPARE(action->objectName(), prefix + action->text());
        QCOMPARE(window.action(action->objectName()), action);
    }
}

void TestConsoleUi::itemsEnabledFollowService()
{
    ConsoleFixture f;
    MainWindow& window = f.open();

    // Only what works now is enabled; the other items wait for their windows.
    QCOMPARE(enabledItems(window), (QStringList{u"菜单_开始监控"_s, u"菜单_退出监控"_s}));
    QVERIFY(f.service.start());
    QCOMPARE(enabledItems(window), (QStringList{u"菜单_关闭监控"_s, u"菜单_退出监控"_s}));
    f.service.stop();
    QCOMPARE(enabledItems(window), (QStringList{u"菜单_开始监控"_s, u"菜单_退出监控"_s}));
}

void TestConsoleUi::contextMenus()
{
    ConsoleFixture f;
    MainWindow& window = f.show();
    QCOMPARE(window.desktop().trayIcon()->contextMenu(), window.trayMenu());

    auto rightClick = [](QAbstractScrollArea* view) {
        const QPoint pos = view->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &event);
    };

    // The run log has no menu of its own and passes none on to the window.
    rightClick(window.runLogView());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    rightClick(window.rigTable());
    QTRY_COMPARE(QApplication::activePopupWidget(), window.tableMenu());
    window.tableMenu()->close();
}
