/*
 * Checks over which window message boxes appear, how they are answered and in which order they
 * come, with bare widgets in place of the main window. Asking and telling return at once, so the
 * tests find the box as a child of its window, answer it and poll for the result. The next message
 * in line shows only when the box before it is gone. The last test covers the notice a second
 * start gives before it calls the running instance.
 */
#include "tst_consoleui.h"

#include "console/alreadyrunning.h"
#include "console/consoletexts.h"
#include "console/qttranslations.h"
#include "console/singleinstance.h"
#include "console/widgetprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Searches the top-level widgets, which reaches boxes that have no parent window and so cannot be
// found with findChild(). Null means no box is visible.
QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}
} // namespace

void TestConsoleUi::promptAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");

    QTest::newRow("yes") << u"yes"_s << true;
    QTest::newRow("no") << u"no"_s << false;
    QTest::newRow("escape") << u"escape"_s << false;
    QTest::newRow("close box") << u"close"_s << false;
    QTest::newRow("enter takes the safe default") << u"enter"_s << false;
}

void TestConsoleUi::promptAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);

    QWidget window;
    window.setWindowTitle(u"监视器"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetPrompter prompter;
    prompter.setParentWindow(&window);

    // Empty until the callback runs, so "no answer yet" differs from "no". The counter catches a
    // callback that runs twice for one box, which would leave it at 2.
    std::optional<bool> answer;
    int calls = 0;
    prompter.ask({}, u"是否关闭监控器"_s, [&](bool y) {
        answer = y;
        ++calls;
    });
    // Asking returns at once; the box waits over the window.
    QCOMPARE(calls, 0);
    QMessageBox* box = window.findChild<QMessageBox*>();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->text(), u"是否关闭监控器"_s);
    // ask() was given an empty title, and the box then takes the title of its parent window.
    QCOMPARE(box->windowTitle(), window.windowTitle());

    if (how == u"yes")
        box->button(QMessageBox::Yes)->click();
    else if (how == u"no")
        box->button(QMessageBox::No)->click();
    else if (how == u"escape")
        QTest::keyClick(box, Qt::Key_Escape);
    else if (how == u"enter")
        QTest::keyClick(box, Qt::Key_Return);
    else
        box->close();

    QTRY_COMPARE(calls, 1);
    QCOMPARE(*answer, yes);
    // The box must be deleted and not merely hidden, or answered boxes would pile up as children
    // of the window.
    QTRY_VERIFY(!window.findChild<QMessageBox*>());
}

void TestConsoleUi::promptMessages()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetPrompter prompter(&window);

    // Texts from outside are shown as they are, never as markup.
    const QString text = u"<b>rig-1</b> 报告"_s;
    prompter.inform(u"信息"_s, text);
    QMessageBox* box = window.findChild<QMessageBox*>();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->windowTitle(), u"信息"_s);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), text);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!window.findChild<QMessageBox*>());

    // Before the window exists a message still shows, modal to the program.
    WidgetPrompter early;
    early.warn(u"警告"_s, u"配置文件无法写入"_s);
    QTRY_VERIFY(openBox());
    box = openBox();
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!openBox());
}

void TestConsoleUi::promptOverTheWindowInUse_data()
{
    QTest::addColumn<bool>("mainShown");
    QTest::addColumn<bool>("onTop");
    // The main window hides in the tray; the operator types his password.
    QTest::newRow("main window in the tray") << false << false;
    // A window that stays on top (the alarm settings) would cover a box over the main window.
    QTest::newRow("on-top window over the main window") << true << true;
}

void TestConsoleUi::promptOverTheWindowInUse()
{
    QFETCH(bool, mainShown);
    QFETCH(bool, onTop);

    QWidget mainWindow;
    if (mainShown) {
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    }
    WidgetPrompter prompter(&mainWindow);
    // On the heap because the test deletes it further down while a box is still open on it.
    auto* working = new QWidget(nullptr, onTop ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);
    working->show();
    QVERIFY(QTest::qWaitForWindowExposed(working));
    // The prompter is expected to pick the window in use, so this one has to be active before a
    // message is raised.
    QApplication::setActiveWindow(working);
    QTRY_COMPARE(QApplication::activeWindow(), working);

    prompter.warn(u"密码"_s, u"密码错误"_s);
    // The box goes over the window in use.
    QVERIFY(!mainWindow.findChild<QMessageBox*>());
    QMessageBox* box = working->findChild<QMessageBox*>();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!working->findChild<QMessageBox*>());

    // That window closes under an open question: it answers no, and the next message still shows.
    QApplication::setActiveWindow(working);
    QTRY_COMPARE(QApplication::activeWindow(), working);
    std::optional<bool> answer;
    prompter.ask({}, u"是否保存"_s, [&](bool yes) { answer = yes; });
    // Raised while the question is still open, so it waits its turn behind it.
    prompter.inform(u"信息"_s, u"下一条"_s);
    QTRY_VERIFY(working->findChild<QMessageBox*>());
    // Deleting the window destroys its child box as well. The answer is compared without waiting,
    // so the callback must have run with false by the time delete returns. The waiting message can
    // no longer use this window, which is why openBox() looks for it.
    delete working;
    QCOMPARE(answer, std::optional(false));
    QTRY_VERIFY(openBox());
    QCOMPARE(openBox()->text(), u"下一条"_s);
    openBox()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!openBox());
}

void TestConsoleUi::promptOneBoxAtATime()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetPrompter prompter(&window);

    // A batch names its refused rigs, then gives its summary: the summary
    // waits until the refusal has been read, instead of covering it.
    prompter.warn(u"开始挖矿"_s, u"以下矿机未连接：rig-1"_s);
    prompter.inform(u"开始挖矿"_s, u"开始挖矿命令已发送"_s);
    bool answered = false;
    prompter.ask({}, u"是否关闭监控器"_s, [&](bool) { answered = true; });

    const QStringList expected{u"以下矿机未连接：rig-1"_s, u"开始挖矿命令已发送"_s, u"是否关闭监控器"_s};
    for (const QString& text : expected) {
        // All three messages were raised above, yet one box exists at a time; a count of 2 would
        // mean that they overlap.
        QTRY_COMPARE(window.findChildren<QMessageBox*>().size(), 1);
        QMessageBox* box = window.findChild<QMessageBox*>();
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), text);
        // Closing dismisses a message and answers a question with no, so one call serves all
        // three.
        box->close();
        // The box may already be deleted, so its address is only compared and never dereferenced.
        QTRY_VERIFY(!window.findChildren<QMessageBox*>().contains(box));
    }
    QVERIFY(answered);
    QTRY_VERIFY(!window.findChild<QMessageBox*>());
}

void TestConsoleUi::promptButtonsSpeakChinese()
{
    // Loaded before the box is made, so that its standard buttons pick up the translated texts.
    QVERIFY(loadQtChineseTexts());
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetPrompter prompter(&window);
    prompter.ask({}, u"是否关闭监控器"_s, [](bool) {});
    QMessageBox* box = window.findChild<QMessageBox*>();
    QVERIFY(box);
    // Only the start is compared, since Qt's Chinese button texts may add a mnemonic such as (&Y).
    QVERIFY2(box->button(QMessageBox::Yes)->text().startsWith(u"是"_s),
             qPrintable(box->button(QMessageBox::Yes)->text()));
    QVERIFY2(box->button(QMessageBox::No)->text().startsWith(u"否"_s),
             qPrintable(box->button(QMessageBox::No)->text()));
    box->close();
    QTRY_VERIFY(!window.findChild<QMessageBox*>());
}

void TestConsoleUi::secondStartMessageComesFirst()
{
    const QString key = SingleInstance::defaultKey() + u"-second-start"_s;
    SingleInstance running(key);
    QVERIFY(running.tryAcquire());
    SingleInstance second(key);
    QVERIFY(!second.tryAcquire());
    QSignalSpy raised(&running, &SingleInstance::activationRequested);
    QSignalSpy done(&second, &SingleInstance::notifyFinished);

    // The message stays above every window, and the running instance does
    // not come forward over it while the operator reads it.
    QMessageBox* box = showAlreadyRunning(second);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->text(), ConsoleTexts::AlreadyRunning);
    QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Gives a premature request 300 ms to arrive; without the wait the count of 0 would prove
    // little.
    QTest::qWait(300);
    QCOMPARE(raised.count(), 0);

    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(raised.count(), 1);
    QTRY_COMPARE(done.count(), 1);
    QVERIFY(done.at(0).at(0).toBool());
}
