#include "consolefixture.h"
#include "tst_consoleui.h"

#include "console/desktopintegration.h"

#include <QWindow>

namespace {
// A restore gate that holds every request until the test lets it through,
// as the restore password does until the operator types it.
struct HeldGate {
    QList<std::function<void()>> requests;
    void install(MainWindow& window)
    {
        window.setRestoreGate([this](std::function<void()> restore) { requests.append(std::move(restore)); });
    }
};
} // namespace

void TestConsoleUi::minimiseWithoutTray()
{
    ConsoleFixture f;
    MainWindow& window = f.show();
    window.desktop().overrideTrayAvailable(false);

    // Nothing to come back from: an ordinary minimised window, not a hidden one.
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    QCoreApplication::processEvents();
    QVERIFY(window.isVisible());

    // Without a gate it comes back at once.
    window.showNormal();
    QCoreApplication::processEvents();
    QVERIFY(!window.isMinimized());
}

void TestConsoleUi::trayRestoreGoesThroughGate()
{
    ConsoleFixture f;
    MainWindow& window = f.show();
    window.desktop().overrideTrayAvailable(true);
    HeldGate gate;
    gate.install(window);

    window.showMinimized();
    QTRY_VERIFY(!window.isVisible());

    // A click on the tray icon asks the gate; the window waits for it.
    emit window.desktop().restoreRequested();
    QCOMPARE(gate.requests.size(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!window.isVisible());

    gate.requests.takeFirst()();
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}

void TestConsoleUi::taskbarRestoreGoesThroughGate()
{
    ConsoleFixture f;
    MainWindow& window = f.show();
    window.desktop().overrideTrayAvailable(false);
    HeldGate gate;
    gate.install(window);

    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());

    // Restored from the taskbar (the platform's doing, not the window's):
    // it goes down again and asks the gate.
    window.windowHandle()->showNormal();
    QTRY_COMPARE(gate.requests.size(), 1);
    QTRY_VERIFY(window.isMinimized());

    gate.requests.takeFirst()();
    QVERIFY(!window.isMinimized());
    QCoreApplication::processEvents();
    QVERIFY(!window.isMinimized());
    QVERIFY(gate.requests.isEmpty());
}

void TestConsoleUi::bringToFront_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("minimise");
    QTest::addColumn<bool>("withGate");
    QTest::addColumn<bool>("asksGate");

    QTest::newRow("shown") << false << false << true << false;
    QTest::newRow("minimised") << false << true << true << true;
    QTest::newRow("in the tray") << true << true << true << true;
    QTest::newRow("in the tray, no gate") << true << true << false << false;
}

void TestConsoleUi::bringToFront()
{
    QFETCH(bool, tray);
    QFETCH(bool, minimise);
    QFETCH(bool, withGate);
    QFETCH(bool, asksGate);

    ConsoleFixture f;
    MainWindow& window = f.show();
    window.desktop().overrideTrayAvailable(tray);
    HeldGate gate;
    if (withGate)
        gate.install(window);
    if (minimise) {
        window.showMinimized();
        if (tray)
            QTRY_VERIFY(!window.isVisible());
        else
            QTRY_VERIFY(window.isMinimized());
    }

    window.bringToFront();
    QCOMPARE(gate.requests.size(), asksGate ? 1 : 0);
    if (asksGate) {
        QVERIFY(window.isMinimized() || !window.isVisible());
        gate.requests.takeFirst()();
    }
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}
