/*
 * Drives the real main window with clicks, keys, menu actions and resizes, then checks what the
 * operator sees and what the service, settings and start-up entry hold afterwards. Each test
 * builds its own ConsoleFixture, so every data row starts in a fresh folder. Settings, entries and
 * files a test depends on are prepared before show() or open(), because that call creates the
 * window. Answers are queued in the recording prompter before the action that asks.
 */
#include "consolefixture.h"
#include "tst_consoleui.h"

#include "console/consoletexts.h"
#include "console/menutexts.h"
#include "console/netaddresses.h"
#include "console/programicon.h"
#include "console/runlogmodel.h"
#include "console/runlogview.h"
#include "console/tabletexts.h"
#include "riglink/linktexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// The texts the run-log view shows.
QStringList logRows(MainWindow& window)
{
    const QAbstractItemModel* model = window.runLogView()->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, RunLogModel::TextColumn).data().toString();
    return rows;
}
} // namespace

// The design's positions in pixels, one row per control. They hold at the designed width of 1216:
// the run log ends at 313 + 872 = 1185, which leaves the 31-pixel gap that layoutFollowsSize()
// expects at other widths too.
void TestConsoleUi::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kind");
    // Client coordinates; a height of -1 means "whatever the window leaves".
    QTest::addColumn<QRect>("rect");
    // A null string means the control's text is not checked. The test asks isNull(), so an empty
    // but non-null string would still be compared.
    QTest::addColumn<QString>("text");

    QTest::newRow("address label") << u"标签_地址"_s << QByteArray("QLabel") << QRect(39, 4, 64, 24)
                                   << ConsoleTexts::ServerAddress;
    QTest::newRow("addresses") << u"组合框_本机IP"_s << QByteArray("QComboBox") << QRect(15, 30, 112, 20)
                               << QString();
    QTest::newRow("start button") << u"按钮_开始监控"_s << QByteArray("QPushButton") << QRect(16, 64, 104, 48)
                                  << ConsoleTexts::StartButton;
    QTest::newRow("start with system") << u"选择框_开机启动"_s << QByteArray("QCheckBox")
                                       << QRect(143, 14, 106, 16) << ConsoleTexts::StartWithSystem;
    QTest::newRow("diskless") << u"选择框_无盘兼容"_s << QByteArray("QCheckBox") << QRect(144, 41, 106, 16)
                              << ConsoleTexts::DisklessCompat;
    QTest::newRow("diskless note") << u"标签_无盘兼容说明"_s << QByteArray("QLabel")
                                   << QRect(145, 61, 159, 54) << ConsoleTexts::DisklessNote;
    QTest::newRow("run log") << u"超级列表框_运行日志"_s << QByteArray("QTreeView") << QRect(313, 0, 872, 118)
                             << QString();
    // The top edge of 118 is where the run log's height of 118 ends. QRect keeps the height of -1
    // as given, so the test can recognise it and skip that comparison.
    QTest::newRow("rig table") << TableTexts::TableName << QByteArray("QTableView") << QRect(0, 118, 1216, -1)
                               << QString();
}

void TestConsoleUi::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, kind);
    QFETCH(QRect, rect);
    QFETCH(QString, text);

    ConsoleFixture f;
    f.show();
    QWidget* widget = f.control(name);
    QVERIFY2(widget, qPrintable(name));
    QVERIFY(widget->inherits(kind));
    QVERIFY(widget->isVisible());

    const QRect actual = f.clientRect(widget);
    QCOMPARE(actual.topLeft(), rect.topLeft());
    QCOMPARE(actual.width(), rect.width());
    if (rect.height() >= 0)
        QCOMPARE(actual.height(), rect.height());
    if (text.isNull())
        return;
    // Labels, push buttons and check boxes all have a text property, so one lookup serves them
    // without a cast. A rich-text label returns its markup there, which has to become plain text
    // before it can match the designed wording.
    QString shown = widget->property("text").toString();
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->textFormat() == Qt::RichText)
        shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
    QCOMPARE(shown, text);
}

void TestConsoleUi::windowAsDesigned()
{
    ConsoleFixture f;
    MainWindow& window = f.show();

    QCOMPARE(window.windowTitle(), ConsoleTexts::WindowCaption);
    QCOMPARE(window.centralWidget()->width(), 1216);
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY(screen.contains(window.geometry()));
    // Centring an odd difference in size rounds to a whole pixel, so the centre may be off by one
    // on each axis; 1 + 1 gives the allowed 2.
    QVERIFY((window.geometry().center() - screen.center()).manhattanLength() <= 2);
    QCOMPARE(window.centralWidget()->palette().color(QPalette::Window), QColor(Qt::white));

    // The icon carries every size the desktop draws.
    const QList<QSize> sizes = programIcon().availableSizes();
    for (int side : {16, 24, 32, 48, 64, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    QVERIFY(!window.windowIcon().isNull());

    // Fonts of the design.
    QCOMPARE(f.control(u"按钮_开始监控"_s)->font().pixelSize(), 12);
    QCOMPARE(window.rigTable()->font().family(), TableTexts::TableFont);
    QCOMPARE(window.rigTable()->font().pixelSize(), 12);
    QVERIFY(f.control<QLabel>(u"标签_无盘兼容说明"_s)->wordWrap());

    // Every address of this PC, the first one chosen.
    auto* addresses = f.control<QComboBox>(u"组合框_本机IP"_s);
    QStringList listed;
    for (int i = 0; i < addresses->count(); ++i)
        listed << addresses->itemText(i);
    QCOMPARE(listed, localIPv4Addresses());
    QCOMPARE(addresses->currentIndex(), listed.isEmpty() ? -1 : 0);
    QVERIFY(!addresses->isEditable());

    // The controls without an area.
    QCOMPARE(window.statusBar()->objectName(), TableTexts::StatusBarName);
    QLabel* tip = f.control<QLabel>(TableTexts::TooltipName);
    QVERIFY(tip && !tip->isVisible());

    // Esc does not close it and asks nothing.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QVERIFY(f.prompter.messages().isEmpty());
}

void TestConsoleUi::tabOrder()
{
    ConsoleFixture f;
    MainWindow& window = f.show();
    // focusWidget() is null while none of the program's windows is active, and the code below
    // dereferences it, so the window has to be active first.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    f.control(u"组合框_本机IP"_s)->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // Six Tabs pass the five other controls and come back to the first, so the list has seven
    // names and its equal ends show that the chain is closed. Each key goes to the widget that has
    // the focus at that moment.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    const QStringList expected{u"组合框_本机IP"_s,   u"按钮_开始监控"_s,       u"选择框_开机启动"_s,
                               u"选择框_无盘兼容"_s, u"超级列表框_运行日志"_s, TableTexts::TableName,
                               u"组合框_本机IP"_s};
    QCOMPARE(order, expected);
}

void TestConsoleUi::layoutFollowsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("wider") << QSize(1600, 900);
    QTest::newRow("narrower") << QSize(900, 500);
}

void TestConsoleUi::layoutFollowsSize()
{
    QFETCH(QSize, size);
    ConsoleFixture f;
    MainWindow& window = f.show();
    window.resize(size);
    // The resize may take effect later, so the size is polled; the extra event pass then lets
    // pending layout work finish before the rectangles are read.
    QTRY_COMPARE(window.size(), size);
    QApplication::processEvents();

    const QWidget* centre = window.centralWidget();
    // The expected width is what remains after the 313 pixels on the left and the 31-pixel gap: a
    // central widget 1600 wide gives 1600 - 313 - 31 = 1256, one 900 wide gives 556.
    const QRect log = f.clientRect(window.runLogView());
    const QRect table = f.clientRect(window.rigTable());
    // Top strip fixed; the run log keeps its gap to the right edge.
    QCOMPARE(log, QRect(313, 0, centre->width() - 313 - 31, 118));
    // The rig table fills the rest down to the status bar.
    QCOMPARE(table, QRect(0, 118, centre->width(), centre->height() - 118));
    QCOMPARE(window.statusBar()->geometry().bottom(), window.height() - 1);
    QCOMPARE(f.clientRect(f.control(u"按钮_开始监控"_s)), QRect(16, 64, 104, 48));
}

void TestConsoleUi::startMonitoring_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << u"button"_s;
    QTest::newRow("menu") << u"menu"_s;
    QTest::newRow("hotkey") << u"hotkey"_s;
}

void TestConsoleUi::startMonitoring()
{
    QFETCH(QString, how);
    ConsoleFixture f;
    MainWindow& window = f.show();
    auto* button = f.control<QPushButton>(u"按钮_开始监控"_s);
    QAction* start = window.action(MenuTexts::MenuBarPrefix + MenuTexts::StartMonitor);
    QAction* stop = window.action(MenuTexts::MenuBarPrefix + MenuTexts::StopMonitor);
    QVERIFY(button->isEnabled() && start->isEnabled() && !stop->isEnabled());

    if (how == u"button") {
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (how == u"menu") {
        start->trigger();
    } else {
        // A shortcut fires only in the active window, so the key press would be lost without this
        // wait.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1, Qt::ControlModifier);
    }

    QVERIFY(f.service.isRunning());
    QTRY_VERIFY(logRows(window).contains(LinkTexts::ServiceStarted));
    QVERIFY(!button->isEnabled() && !start->isEnabled() && stop->isEnabled());

    // 关闭监控 asks first; yes stops and the start side comes back.
    f.prompter.queueAnswer(true);
    // The answer queued above is used during this call. The checks that follow do not wait, so the
    // service must have stopped by the time trigger() returns.
    stop->trigger();
    QVERIFY(!f.service.isRunning());
    QVERIFY(button->isEnabled() && start->isEnabled() && !stop->isEnabled());
}

void TestConsoleUi::exitAsks_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("yes");
    QTest::newRow("menu, no") << false << false;
    QTest::newRow("menu, yes") << false << true;
    QTest::newRow("close box, no") << true << false;
    QTest::newRow("close box, yes") << true << true;
}

void TestConsoleUi::exitAsks()
{
    QFETCH(bool, closeBox);
    QFETCH(bool, yes);
    ConsoleFixture f;
    MainWindow& window = f.show();
    QVERIFY(f.service.start());
    QSignalSpy confirmed(&window, &MainWindow::exitConfirmed);

    f.prompter.queueAnswer(yes);
    if (closeBox)
        window.close();
    else
        window.action(MenuTexts::MenuBarPrefix + MenuTexts::ExitMonitor)->trigger();

    QCOMPARE(f.prompter.texts(), QStringList{ConsoleTexts::ConfirmExit});
    if (yes) {
        QCOMPARE(confirmed.count(), 1);
        QVERIFY(!f.service.isRunning());
        QTRY_VERIFY(!window.isVisible());
    } else {
        // Runs events that an exit might have queued, so the checks that nothing happened are not
        // made too early.
        QCoreApplication::processEvents();
        QCOMPARE(confirmed.count(), 0);
        QVERIFY(f.service.isRunning());
        QVERIFY(window.isVisible());
    }
}

void TestConsoleUi::startWithSystem_data()
{
    QTest::addColumn<QString>("configName");
    QTest::addColumn<QString>("autostartName");
    QTest::addColumn<bool>("onAtStart");
    QTest::addColumn<bool>("applies");

    QTest::newRow("tick") << u"config.ini"_s << u"autostart"_s << false << true;
    QTest::newRow("untick") << u"config.ini"_s << u"autostart"_s << true << true;
    // The setting holds for this run; Settings itself tells why it was not saved.
    QTest::newRow("settings file unwritable") << u"missing/config.ini"_s << u"autostart"_s << false << true;
    // The start-up folder lies under a plain file, so it cannot be made.
    QTest::newRow("start-up folder unwritable")
        << u"config.ini"_s << u"blocker/autostart"_s << false << false;
}

void TestConsoleUi::startWithSystem()
{
    QFETCH(QString, configName);
    QFETCH(QString, autostartName);
    QFETCH(bool, onAtStart);
    QFETCH(bool, applies);

    ConsoleFixture f(configName, autostartName);
    // Made in every row, though only the blocker/autostart row has a path that runs through it.
    QFile blocker(f.path(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SettingKey& key = SettingKeys::StartWithSystem;
    if (onAtStart) {
        QVERIFY(f.settings.setFlag(key, true));
        QVERIFY(f.autostart.setEnabled(true, f.programPath, f.programArgs));
    }

    f.show();
    auto* box = f.control<QCheckBox>(u"选择框_开机启动"_s);
    QCOMPARE(box->isChecked(), onAtStart);
    const QString before = f.settings.value(key);

    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());

    if (applies) {
        // The row with the unwritable settings file comes here too: the box and the start-up entry
        // still change, and the prompter shows nothing.
        QCOMPARE(box->isChecked(), !onAtStart);
        QCOMPARE(f.settings.value(key), onAtStart ? Settings::Off : Settings::On);
        QCOMPARE(f.autostart.isEnabled(), !onAtStart);
        QVERIFY(f.prompter.messages().isEmpty());
    } else {
        // Nothing half done: box, setting and entry all as before, and the operator told.
        QCOMPARE(box->isChecked(), onAtStart);
        QCOMPARE(f.settings.value(key), before);
        QCOMPARE(f.autostart.isEnabled(), onAtStart);
        QCOMPARE(f.prompter.messages().size(), 1);
        QCOMPARE(f.prompter.messages().first().kind, RecordingPrompter::Message::Kind::Warn);
        QCOMPARE(f.prompter.messages().first().text, MenuTexts::AutostartFailed);
    }
    // There is an entry after ticking, in the tick and unwritable-settings rows. After unticking,
    // or when the folder could not be made, there is none to read.
    if (f.autostart.isEnabled()) {
        // The entry starts this program with its arguments.
        QFile entry(f.autostart.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(
            QString::fromUtf8(entry.readAll()).contains(Autostart::execLine(f.programPath, f.programArgs)));
    }
}

void TestConsoleUi::disklessOption()
{
    ConsoleFixture f;
    f.show();
    auto* box = f.control<QCheckBox>(u"选择框_无盘兼容"_s);
    QCOMPARE(box->isChecked(), f.service.hardwareIdentity());

    // True comes first, so the first click must switch the option on: the test relies on fresh
    // settings leaving it off. The second click switches it back.
    for (bool expected : {true, false}) {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QCOMPARE(f.service.hardwareIdentity(), expected);
        QCOMPARE(box->isChecked(), expected);
    }
}

namespace {
// Stands in for the browser: records what would have been opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler() finds this by name, so it has to be a slot and its name must match the
    // string given there. That needs moc, which is why the .moc file is included at the end.
    void open(const QUrl& url) { opened.append(url); }
};
} // namespace

void TestConsoleUi::website_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QUrl>("expected"); // empty: the items stay disabled

    QTest::newRow("https") << u"https://www.example.com/rigs"_s << QUrl(u"https://www.example.com/rigs"_s);
    QTest::newRow("bare host") << u" www.example.com "_s << QUrl(u"http://www.example.com"_s);
    QTest::newRow("not set") << QString() << QUrl();
    QTest::newRow("local file") << u"file:///etc/passwd"_s << QUrl();
    QTest::newRow("plain path") << u"/usr/bin/xterm"_s << QUrl();
    QTest::newRow("script") << u"javascript:alert(1)"_s << QUrl();
}

void TestConsoleUi::website()
{
    QFETCH(QString, setting);
    QFETCH(QUrl, expected);

    ConsoleFixture f;
    // A null setting is left unwritten, so that row tests a missing value. The write comes before
    // open() so that the window finds it when it is created.
    if (!setting.isNull())
        QVERIFY(f.settings.setValue(SettingKeys::Website, setting));
    MainWindow& window = f.open();

    UrlCatcher browser;
    // The file scheme is caught as well, so a local path opened by mistake would show up in the
    // list instead of starting a program.
    for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
        QDesktopServices::setUrlHandler(scheme, &browser, "open");
    for (const QString& prefix : {MenuTexts::MenuBarPrefix, MenuTexts::TrayPrefix}) {
        QAction* item = window.action(prefix + MenuTexts::VisitWebsite);
        QCOMPARE(item->isEnabled(), !expected.isEmpty());
        item->trigger(); // a disabled action ignores this
    }
    // Handlers belong to the whole process and point at the local browser object, so they are
    // taken away before it is destroyed.
    for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s})
        QDesktopServices::unsetUrlHandler(scheme);

    // Each of the two menus triggers its item once, so an accepted address is expected twice and a
    // refused one not at all.
    const QList<QUrl> opened = expected.isEmpty() ? QList<QUrl>() : QList<QUrl>{expected, expected};
    QCOMPARE(browser.opened, opened);
}

#include "tst_mainwindow.moc"
