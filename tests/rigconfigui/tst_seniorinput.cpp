/*
 * Tests the entry of advanced options: a modal input window together with a read-only reference
 * text. Session opens both over a parent window, finds them by object name and collects the
 * entries handed to the callback. The tests cover layout and focus, a refused entry that stays
 * open for correction, accepted entries, and the ways to leave without a result. Windows are
 * watched through QPointers, because closing them is expected to delete them.
 */
#include "tst_seniorinput.h"

#include "rigconfig/seniorcheck.h"
#include "rigconfig/seniorinput.h"
#include "rigconfig/seniortexts.h"
#include "support/recordingprompter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString ReferenceName = u"窗口_高级命令提示"_s;
const QString InputName = u"窗口_高级参数"_s;

// Returns the visible top-level window with this object name, or null. Hidden windows are skipped,
// so one that has closed but is not yet deleted does not count as open.
QWidget* openWindow(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            return window;
    }
    return nullptr;
}

// A settings window standing in as the parent, the input opened over it for
// one family, and what came back from it.
struct Session {
    // Held by pointer so that cancelled() can delete the settings window in the middle of a test.
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    RecordingPrompter prompter;
    // Gains one element per callback, so comparing it with a one-element list also proves that the
    // callback ran exactly once.
    QStringList accepted;
    QPointer<QWidget> reference;
    QPointer<QDialog> input;

    // True when both windows opened.
    bool open(SeniorFamily family, const QString& current)
    {
        parent->resize(400, 300);
        parent->show();
        // The callback captures this, so a Session must stay where it is once open() has run. The
        // call returns while the windows are still showing, which is why they can be looked up
        // right after it.
        SeniorInput::edit(parent.get(), family, current, prompter,
                          [this](const QString& entry) { accepted << entry; });
        reference = openWindow(ReferenceName);
        input = qobject_cast<QDialog*>(openWindow(InputName));
        return reference && input;
    }
    // This and the two button getters go through input, so they may be called only while the input
    // window exists.
    QLineEdit* entry() const { return input->findChild<QLineEdit*>(u"编辑框_高级参数"_s); }
    QPushButton* ok() const { return input->findChild<QPushButton*>(u"按钮_确定"_s); }
    QPushButton* cancel() const { return input->findChild<QPushButton*>(u"按钮_取消"_s); }

    // Confirms what is in the entry, with the button or with Enter.
    void confirm(bool byEnter)
    {
        if (byEnter)
            QTest::keyClick(entry(), Qt::Key_Return);
        else
            QTest::mouseClick(ok(), Qt::LeftButton);
    }
    void verifyBothClosed()
    {
        // The deletion may come later from the event loop, hence the waiting checks. A failed one
        // returns from this helper only; the test is marked as failed while its caller runs on.
        QTRY_VERIFY(input.isNull());
        QTRY_VERIFY(reference.isNull());
    }
};

} // namespace

void SeniorInputTest::cleanup()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows << window;
    // Deleting a parent deletes the windows it owns; their entries in the list turn null and are
    // then passed over.
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

void SeniorInputTest::windowsAsDesigned_data()
{
    QTest::addColumn<SeniorFamily>("family");
    QTest::newRow("ZEC") << SeniorFamily::ZEC;
    QTest::newRow("ETH") << SeniorFamily::ETH;
    QTest::newRow("XMR") << SeniorFamily::XMR;
}

void SeniorInputTest::windowsAsDesigned()
{
    QFETCH(SeniorFamily, family);
    const QString current = u"-cclock 1100 -mclock 2000"_s;
    Session session;
    QVERIFY(session.open(family, current));

    // The reference: its family's title, a read-only text box filling it.
    QWidget* reference = session.reference;
    QCOMPARE(reference->windowTitle(), Senior::referenceTitle(family));
    QCOMPARE(reference->size(), QSize(804, 678));
    QCOMPARE(reference->minimumSize(), reference->maximumSize());
    auto* text = reference->findChild<QPlainTextEdit*>(u"编辑框_高级提示内容"_s);
    QVERIFY(text);
    // The text box covers the window's whole client area, with no margin.
    QCOMPARE(text->geometry(), reference->rect());
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), Senior::referenceText(family));

    // The input: the family's prompt, the instruction, the current options.
    QDialog* input = session.input;
    QCOMPARE(input->windowTitle(), Senior::prompt(family));
    // Window modality blocks the settings window underneath but not windows owned by the input,
    // which is how the reference stays usable.
    QCOMPARE(input->windowModality(), Qt::WindowModal);
    auto* instruction = input->findChild<QLabel*>();
    QVERIFY(instruction);
    QCOMPARE(instruction->text(), Senior::instruction());
    QVERIFY(instruction->wordWrap());
    QCOMPARE(session.entry()->text(), current);
    QCOMPARE(session.ok()->text(), SeniorTexts::Ok);
    QCOMPARE(session.cancel()->text(), SeniorTexts::Cancel);
    // The focus widget is known only once the window is active, so the wait has to come before the
    // focus check.
    QVERIFY(QTest::qWaitForWindowActive(input));
    QCOMPARE(QApplication::focusWidget(), session.entry());

    // Side by side on the screen, neither covering the other.
    const QRect screen = reference->screen()->availableGeometry();
    QVERIFY(screen.contains(reference->frameGeometry()));
    QVERIFY(screen.contains(input->frameGeometry()));
    // Frame geometry counts title bars and borders, so not even the decorations may overlap.
    QVERIFY(!reference->frameGeometry().intersects(input->frameGeometry()));

    // The modal input leaves the reference usable: it takes the focus and Esc,
    // as a key from the window system, closes it alone.
    reference->activateWindow();
    // Not qWaitForWindowActive: a window owned by the active input counts as
    // active already; the key must go to the reference itself.
    QTRY_COMPARE(QApplication::activeWindow(), reference);
    // Sent to the window handle, not the widget, so Qt applies modal blocking and chooses the
    // receiver itself. A key sent straight to the widget would skip that and prove less.
    QTest::keyClick(reference->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(session.reference.isNull());
    QVERIFY(session.input && session.input->isVisible());
    QVERIFY(session.accepted.isEmpty());
    QVERIFY(session.prompter.messages().isEmpty());
}

void SeniorInputTest::refusedEntryKept_data()
{
    QTest::addColumn<SeniorFamily>("family");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<bool>("byEnter");

    QTest::newRow("ZEC intensity") << SeniorFamily::ZEC << u"-cclock 1100 -i 8"_s << SeniorTexts::ZecRefused
                                   << u"-cclock 1100"_s << false;
    // Only the percent sign separates the refused entry from the corrected one, and the refusal
    // expected here is not the one for the option rules of a family.
    QTest::newRow("ETH percent") << SeniorFamily::ETH << u"-powlim 10%"_s << SeniorTexts::UncarriableRefused
                                 << u"-powlim 10"_s << true;
    QTest::newRow("XMR intensity limit")
        << SeniorFamily::XMR << u"-h 16 -li 5"_s << SeniorTexts::XmrRefused << u"-h 16"_s << false;
}

void SeniorInputTest::refusedEntryKept()
{
    QFETCH(SeniorFamily, family);
    QFETCH(QString, refused);
    QFETCH(QString, refusal);
    QFETCH(QString, corrected);
    QFETCH(bool, byEnter);

    Session session;
    QVERIFY(session.open(family, QString()));
    QTest::keyClicks(session.entry(), refused);
    session.confirm(byEnter);

    QCOMPARE(session.prompter.messages().size(), 1);
    const auto& message = session.prompter.messages().first();
    QCOMPARE(message.kind, RecordingPrompter::Message::Kind::Warn);
    QCOMPARE(message.title, Senior::prompt(family));
    QCOMPARE(message.text, refusal);
    QVERIFY(session.accepted.isEmpty());

    // Both stay open with the entry as typed, so the operator corrects it.
    QTest::qWait(50);
    QVERIFY(session.input && session.input->isVisible());
    QVERIFY(session.reference && session.reference->isVisible());
    QCOMPARE(session.entry()->text(), refused);

    session.entry()->setText(corrected);
    session.confirm(byEnter);
    // Exactly one entry, the corrected one: the refused text never reached the callback.
    QCOMPARE(session.accepted, QStringList{corrected});
    // Still the one message from before, so the second confirmation raised no warning.
    QCOMPARE(session.prompter.messages().size(), 1);
    session.verifyBothClosed();
}

void SeniorInputTest::accepted_data()
{
    QTest::addColumn<SeniorFamily>("family");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed"); // replaces the current options
    QTest::addColumn<bool>("byEnter");

    QTest::newRow("ZEC clocks") << SeniorFamily::ZEC << QString() << u"-cclock 1100 -mclock 2000"_s << false;
    QTest::newRow("ETH by Enter") << SeniorFamily::ETH << u"-ethi 8"_s << u"-dcri 30 -ethi 8"_s << true;
    // Kept as typed, blanks included.
    QTest::newRow("XMR blanks") << SeniorFamily::XMR << u"-h 8"_s << u" -h 16  -di 01 "_s << false;
    QTest::newRow("cleared") << SeniorFamily::ZEC << u"-ttli 80"_s << QString() << false;
}

void SeniorInputTest::accepted()
{
    QFETCH(SeniorFamily, family);
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);

    Session session;
    QVERIFY(session.open(family, current));
    // Clears the current options first, since typing would otherwise add to them. For the
    // "cleared" row nothing is typed afterwards and the entry stays empty.
    session.entry()->selectAll();
    QTest::keyClick(session.entry(), Qt::Key_Delete);
    QTest::keyClicks(session.entry(), typed);
    session.confirm(byEnter);

    // For the "cleared" row this is a list holding one empty string, not an empty list: clearing
    // the options is a result that must be delivered, unlike a cancel.
    QCOMPARE(session.accepted, QStringList{typed});
    QVERIFY(session.prompter.messages().isEmpty());
    session.verifyBothClosed();
}

void SeniorInputTest::cancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << u"button"_s;
    QTest::newRow("Esc") << u"escape"_s;
    QTest::newRow("close box") << u"close"_s;
    QTest::newRow("settings window gone") << u"parent"_s;
}

void SeniorInputTest::cancelled()
{
    QFETCH(QString, how);

    Session session;
    QVERIFY(session.open(SeniorFamily::ETH, u"-ethi 8"_s));
    QTest::keyClicks(session.entry(), u" -dcri 30"_s); // typed, then thrown away
    // The row named "parent" falls through to the last branch, which deletes the settings window;
    // both windows over it must then go too, without the callback running.
    if (how == u"button")
        QTest::mouseClick(session.cancel(), Qt::LeftButton);
    else if (how == u"escape")
        QTest::keyClick(session.entry(), Qt::Key_Escape);
    else if (how == u"close")
        session.input->close();
    else
        session.parent.reset();

    session.verifyBothClosed();
    QVERIFY(session.accepted.isEmpty());
    QVERIFY(session.prompter.messages().isEmpty());
}
