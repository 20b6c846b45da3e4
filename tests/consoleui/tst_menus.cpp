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

// The menus' layout with the windows' items is checked with the front end's
// table of windows (tests/app).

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
