/*
 * Drives the set-password and enter-password windows with simulated keys and clicks, and checks
 * what they show, where the focus goes and what reaches config.ini. Each test opens a window over
 * a fresh LockFixture and a RecordingPrompter, which collects the messages for later checks.
 * Password checks answer later, so a test submits, waits until the store is no longer busy, then
 * looks at messages and boxes. Where a window is expected to delete itself, a QPointer holds it
 * and turns null.
 */
#include "tst_lockwindows.h"

#include "lock/enterpasswordwindow.h"
#include "lock/locktexts.h"
#include "lock/setpasswordwindow.h"
#include "lockfixture.h"
#include "support/recordingprompter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

// Object names by which findChild() finds the edit boxes. If one changes in the windows, box()
// returns null here.
const QString CurrentBox = QStringLiteral("编辑框_当前密码");
const QString NewBox = QStringLiteral("编辑框_设置密码");
const QString ConfirmBox = QStringLiteral("编辑框_确认密码");
const QString EntryBox = QStringLiteral("编辑框_输入密码");

// QTest::keyClicks sends Latin-1 only; passwords may be Chinese.
void typeInto(QWidget* widget, const QString& text)
{
    // The key is unknown, so QLineEdit goes by the text in the event. Each UTF-16 unit is sent on
    // its own, straight to the given widget, whatever has the focus.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QLineEdit* box(QWidget* window, const QString& name)
{
    return window->findChild<QLineEdit*>(name);
}

QPushButton* button(QWidget* window, const QString& name)
{
    return window->findChild<QPushButton*>(name);
}

QPushButton* okButton(QWidget* window)
{
    return button(window, QStringLiteral("按钮_确认"));
}

QPushButton* cancelButton(QWidget* window)
{
    return button(window, QStringLiteral("按钮_取消"));
}

// setWindow picks the window. accepted matters only for the enter window, where it counts calls of
// the accept callback; the callback keeps the pointer, so the counter must outlive it.
QWidget* openWindow(bool setWindow, LockFixture& fx, Prompter& prompter, int* accepted = nullptr)
{
    if (setWindow)
        return SetPasswordWindow::open(nullptr, fx.password(), prompter);
    return EnterPasswordWindow::ask(nullptr, fx.password(), prompter, [accepted] {
        if (accepted)
            ++*accepted;
    });
}

// Counts over the whole application, so a window left by an earlier test would count too;
// cleanup() removes those. A closed window still waiting for its deletion is listed as well, hence
// isVisible().
template <typename Window> int visibleCount()
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        count += qobject_cast<Window*>(window) && window->isVisible() ? 1 : 0;
    return count;
}

// Runs the event loop while it polls, which lets the answer be delivered. Password hashing is slow
// by design, so the limit is 20 seconds; with nothing pending it returns at once.
void waitForAnswer(LockFixture& fx)
{
    QTRY_VERIFY_WITH_TIMEOUT(!fx.password().isBusy(), 20000);
}

// No message may quote what was typed.
void verifyNothingQuoted(const RecordingPrompter& prompter, const QStringList& typed)
{
    for (const auto& message : prompter.messages()) {
        for (const QString& text : typed) {
            // Every string contains the empty one, so a box left empty would fail the check for no
            // reason.
            if (!text.isEmpty()) {
                QVERIFY(!message.text.contains(text));
                QVERIFY(!message.title.contains(text));
            }
        }
    }
}

void verifyOneWarning(const RecordingPrompter& prompter, const QString& text)
{
    // The count comes before first(), which needs a non-empty list. It also catches a warning
    // shown twice.
    QCOMPARE(prompter.messages().size(), 1);
    const auto& message = prompter.messages().first();
    QCOMPARE(message.kind, RecordingPrompter::Message::Kind::Warn);
    QCOMPARE(message.title, LockTexts::MessageTitle);
    QCOMPARE(message.text, text);
}

} // namespace

// Runs after each data row. Some tests end with their window open, and a failed check returns
// early and leaves one behind; the next row must not find it when it opens or counts windows.
void LockWindowsTest::cleanup()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        delete window;
}

void LockWindowsTest::windowsAsDesigned_data()
{
    QTest::addColumn<bool>("setWindow");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("boxes"); // the first one has the focus

    QTest::newRow("set password") << true << QSize(301, 219) << QStringList{CurrentBox, NewBox, ConfirmBox};
    QTest::newRow("enter password") << false << QSize(268, 123) << QStringList{EntryBox};
}

void LockWindowsTest::windowsAsDesigned()
{
    QFETCH(bool, setWindow);
    QFETCH(QSize, size);
    QFETCH(QStringList, boxes);

    LockFixture fx;
    RecordingPrompter prompter;
    QWidget* window = openWindow(setWindow, fx, prompter);
    // The focus check below depends on this wait: focusWidget() tells nothing useful until the
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Frameless, so the outer size is the widget's; over everything; not in the taskbar.
    QCOMPARE(window->frameGeometry().size(), size);
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window->windowType(), Qt::Tool);
    // QRect::center() rounds to whole pixels: a window 268 wide has its centre 133 pixels from its
    // left edge. So one pixel of difference is allowed, x and y taken together.
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    QVERIFY((window->geometry().center() - screenCentre).manhattanLength() <= 1);
    QCOMPARE(QApplication::focusWidget(), box(window, boxes.first()));

    // Every box takes at most 20 characters and shows each as "*".
    for (const QString& name : boxes) {
        QLineEdit* edit = box(window, name);
        QVERIFY2(edit, qPrintable(name));
        // One character more than fits: 21 are typed and 20 must stay.
        typeInto(edit, QString(21, u'密'));
        QCOMPARE(edit->text(), QString(20, u'密'));
        QCOMPARE(edit->displayText(), QString(20, u'*'));
    }
    QVERIFY(prompter.messages().isEmpty());
}

void LockWindowsTest::openTwiceShowsOne_data()
{
    // 设置密码 is kept to one by the front end's table of windows.
    QTest::addColumn<bool>("setWindow");
    QTest::newRow("enter password") << false;
}

void LockWindowsTest::openTwiceShowsOne()
{
    QFETCH(bool, setWindow);
    LockFixture fx;
    RecordingPrompter prompter;
    QPointer<QWidget> first = openWindow(setWindow, fx, prompter);
    // The second request must return the very window already open, not another one like it.
    QCOMPARE(openWindow(setWindow, fx, prompter), first.data());
    QCOMPARE(setWindow ? visibleCount<SetPasswordWindow>() : visibleCount<EnterPasswordWindow>(), 1);

    // Once closed, the next request opens a fresh one.
    QTest::mouseClick(cancelButton(first), Qt::LeftButton);
    // The closed window may be deleted only once the event loop runs, so this waits for the
    // QPointer to clear.
    QTRY_VERIFY(first.isNull());
    QWidget* second = openWindow(setWindow, fx, prompter);
    QVERIFY(second && second->isVisible());
}

void LockWindowsTest::setPassword_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<bool>("byKeyboard"); // typed into the focused box, Enter to go on
    QTest::addColumn<QString>("message"); // empty: stored, window closed
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QString>("opensAfter");

    const QString d = LockFixture::Default;
    const QString n = QStringLiteral("n3w密码");
    QTest::newRow("default, button") << d << n << n << false << QString() << QStringList() << n;
    QTest::newRow("default, keyboard") << d << n << n << true << QString() << QStringList() << n;
    // Only the current box is emptied. The new password stays in its two boxes, and the default
    // still opens the lock.
    QTest::newRow("wrong current") << QStringLiteral("nope") << n << n << false << LockTexts::WrongCurrent
                                   << QStringList{CurrentBox} << d;
    QTest::newRow("mismatch") << d << n << n + u'!' << true << LockTexts::Mismatch
                              << QStringList{NewBox, ConfirmBox} << d;
    QTest::newRow("empty new password")
        << d << QString() << QString() << false << LockTexts::EmptyPassword << QStringList() << d;
}

void LockWindowsTest::setPassword()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(QString, repeat);
    QFETCH(bool, byKeyboard);
    QFETCH(QString, message);
    QFETCH(QStringList, cleared);
    QFETCH(QString, opensAfter);

    LockFixture fx;
    RecordingPrompter prompter;
    QPointer<QWidget> window = SetPasswordWindow::open(nullptr, fx.password(), prompter);
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QStringList typed{current, next, repeat};
    const QStringList names{CurrentBox, NewBox, ConfirmBox};
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (byKeyboard) {
            // Enter in one box must have moved the focus to the next. Enter in the last box
            // submits, so the keyboard rows need no click afterwards.
            QCOMPARE(QApplication::focusWidget(), box(window, names[i]));
            typeInto(QApplication::focusWidget(), typed[i]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            typeInto(box(window, names[i]), typed[i]);
        }
    }
    if (!byKeyboard)
        QTest::mouseClick(okButton(window), Qt::LeftButton);
    waitForAnswer(fx);

    verifyNothingQuoted(prompter, typed);
    if (message.isEmpty()) {
        QVERIFY(prompter.messages().isEmpty());
        QTRY_VERIFY(window.isNull());
    } else {
        verifyOneWarning(prompter, message);
        QVERIFY(window && window->isVisible());
        QVERIFY(okButton(window)->isEnabled());
        // After "mismatch", for example, the current box still holds the default and the other two
        // are empty.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(box(window, names[i])->text(), cleared.contains(names[i]) ? QString() : typed[i]);
        // The focus goes to the first emptied box: the current one after "wrong current", the new
        // one after "mismatch". An empty new password clears nothing, and the fallback is the new
        // box.
        QCOMPARE(QApplication::focusWidget(), box(window, cleared.value(0, NewBox)));
    }
    // Reads the files again, so a password changed only in memory would not pass.
    QVERIFY(fx.verifiesAfterRestart(opensAfter));
}

void LockWindowsTest::setPasswordCancel_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("取消") << false;
    QTest::newRow("Esc") << true;
}

void LockWindowsTest::setPasswordCancel()
{
    QFETCH(bool, byEscape);
    LockFixture fx;
    RecordingPrompter prompter;
    QPointer<QWidget> window = SetPasswordWindow::open(nullptr, fx.password(), prompter);
    const QString n = QStringLiteral("n3w");
    // The three boxes hold a change that would succeed, so only the cancelling can keep it from
    // being stored.
    typeInto(box(window, CurrentBox), LockFixture::Default);
    typeInto(box(window, NewBox), n);
    typeInto(box(window, ConfirmBox), n);
    if (byEscape)
        QTest::keyClick(box(window, ConfirmBox), Qt::Key_Escape);
    else
        QTest::mouseClick(cancelButton(window), Qt::LeftButton);

    QTRY_VERIFY(window.isNull());
    QVERIFY(!fx.password().isBusy());
    QVERIFY(prompter.messages().isEmpty());
    // The fixture starts without config.ini, so a missing file shows that nothing was written.
    QVERIFY(!QFile::exists(fx.configPath()));
}

void LockWindowsTest::enterPassword_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("确认") << false;
    QTest::newRow("Enter") << true;
}

void LockWindowsTest::enterPassword()
{
    QFETCH(bool, byEnter);
    LockFixture fx;
    RecordingPrompter prompter;
    int accepted = 0;
    QPointer<QWidget> window = openWindow(false, fx, prompter, &accepted);
    QLineEdit* entry = box(window, EntryBox);
    const auto submit = [&] {
        if (byEnter)
            QTest::keyClick(entry, Qt::Key_Return);
        else
            QTest::mouseClick(okButton(window), Qt::LeftButton);
    };

    // A wrong entry, submitted twice in a hurry: one check, one message, asked again.
    const QString wrong = QStringLiteral("wrong");
    typeInto(entry, wrong);
    submit();
    // The check from the first submit is still pending, so this one must do nothing. A second
    // check would add a second warning and fail verifyOneWarning().
    submit();
    waitForAnswer(fx);
    QCOMPARE(accepted, 0);
    verifyOneWarning(prompter, LockTexts::WrongPassword);
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("标签_恢复提示框"))->text(), LockTexts::EnterAgain);
    QVERIFY(entry->text().isEmpty());
    QVERIFY(entry->isEnabled());

    // The right one restores.
    typeInto(entry, LockFixture::Default);
    submit();
    waitForAnswer(fx);
    QCOMPARE(accepted, 1);
    QTRY_VERIFY(window.isNull());
    // Still only the warning for the wrong entry: success closes the window without a message.
    QCOMPARE(prompter.messages().size(), 1);
    verifyNothingQuoted(prompter, {wrong, LockFixture::Default});
}

void LockWindowsTest::enterPasswordCancel_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("取消") << false;
    QTest::newRow("Esc") << true;
}

void LockWindowsTest::enterPasswordCancel()
{
    QFETCH(bool, byEscape);
    LockFixture fx;
    RecordingPrompter prompter;
    int accepted = 0;
    QPointer<QWidget> window = openWindow(false, fx, prompter, &accepted);
    // Even the right password, typed but not confirmed, does not restore.
    typeInto(box(window, EntryBox), LockFixture::Default);
    if (byEscape)
        QTest::keyClick(box(window, EntryBox), Qt::Key_Escape);
    else
        QTest::mouseClick(cancelButton(window), Qt::LeftButton);

    QTRY_VERIFY(window.isNull());
    // Cancelling must not start a check of the typed password either.
    QVERIFY(!fx.password().isBusy());
    QCOMPARE(accepted, 0);
    QVERIFY(prompter.messages().isEmpty());
}
