// The help window, F1, the about window and the release notice's address.

#include "base/settingkeys.h"
#include "base/settings.h"
#include "help/aboutwindow.h"
#include "help/helpcontents.h"
#include "help/helpshortcut.h"
#include "help/helptexts.h"
#include "help/helpwindow.h"
#include "help/noticeboard.h"
#include "support/recordingprompter.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Exercises the help windows through their public calls and through widgets looked up by object
// name, so a widget renamed in those windows breaks these checks. QTest runs all the slots on one
// object, which means they share m_settings and its temporary folder, and what one slot stores can
// still be there for the next. Windows are opened without a parent and left to cleanup(), which
// destroys them after each slot. The two notice slots need no window: they drive a NoticeBoard
// with a recording prompter and read the result from the application's clipboard.
class HelpWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void everyContentsEntryHasItsPage();
    void opensAtTheFirstPageEveryTime();
    void searchFindsThePagesWithEveryWord();
    void f1OpensThePageOfTheWindowInUse();
    void aboutWindow();
    void doubleClickCopiesTheAddress();
    void noticesTakeTurns();

private:
    // Declared before m_settings, whose initialiser asks it for paths; destroyed after it, so the
    // folder outlives the settings.
    QTemporaryDir m_dir;
    Settings m_settings{m_dir.filePath(u"config.ini"_s), m_dir.filePath(u"install.ini"_s)};
};

// QTest calls this after each test slot, also when a failed check made the slot return early, so
// no slot has to close its windows itself.
void HelpWindowsTest::cleanup()
{
    // A top-level window may be owned by another one in this list. Posting the deletions leaves
    // every pointer valid until the loop is done; deleting at once could take a later entry along
    // with its owner.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        window->deleteLater();
    // No event loop runs here to carry out the posted deletions, so they are delivered by hand
    // before the next slot starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void HelpWindowsTest::everyContentsEntryHasItsPage()
{
    const HelpContents& contents = HelpContents::manual();
    QStringList pages;
    const QList<HelpContents::Entry>& entries = contents.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const HelpContents::Entry& entry = entries.at(i);
        // A parent is an index into this same list: entry 3 is a branch as soon as some entry has
        // parent 3.
        const bool hasChildren =
            std::any_of(entries.begin(), entries.end(), [i](const auto& other) { return other.parent == i; });
        // Every leaf has a page; a branch may have none.
        QVERIFY2(hasChildren || !entry.file.isEmpty(), qPrintable(entry.title));
        if (entry.file.isEmpty())
            continue;
        // Counts entries that name a page, not distinct files, so a page listed twice would count
        // twice in the total below.
        pages << entry.file;
        QFile page(u":/help/"_s + entry.file);
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(entry.file));
        const QString text = QString::fromUtf8(page.readAll());
        // Measured on the plain text, so a page that is nearly all markup fails.
        QVERIFY2(helpPlainText(text).size() > 100, qPrintable(entry.file));
        QVERIFY2(text.contains(u"<title>"_s + entry.title + u"</title>"_s), qPrintable(entry.file));
    }
    // These literals pin the manual itself: adding, removing or renaming a page means changing
    // them too.
    QCOMPARE(contents.firstTopic(), u"帮助/outline_0.htm"_s);
    QCOMPARE(contents.titleOf(u"帮助/outline_31.htm"_s), u"批量更新"_s);
    QCOMPARE(pages.size(), 32);
}

void HelpWindowsTest::opensAtTheFirstPageEveryTime()
{
    HelpWindow* window = HelpWindow::open(nullptr, m_settings);
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->currentTopic(), HelpContents::manual().firstTopic());
    window->showTopic(u"帮助/outline_31.htm"_s);
    QCOMPARE(window->currentTopic(), u"帮助/outline_31.htm"_s);
    // The contents follow the page.
    auto* tree = window->findChild<QTreeWidget*>(u"树形框_目录"_s);
    // Each contents item carries its page's path in the user role of column 0, the same string
    // that currentTopic() returns.
    QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toString(), u"帮助/outline_31.htm"_s);
    // The size the operator gave it comes back.
    window->resize(777, 555);
    window->close();
    // Delivers any deletion that closing posted. With the old window gone, the size can come back
    // only through m_settings.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(HelpWindow::open(nullptr, m_settings)->size(), QSize(777, 555));
}

void HelpWindowsTest::searchFindsThePagesWithEveryWord()
{
    HelpWindow* window = HelpWindow::open(nullptr, m_settings);
    auto* words = window->findChild<QLineEdit*>(u"编辑框_搜索"_s);
    auto* hits = window->findChild<QListWidget*>(u"列表框_搜索结果"_s);
    words->setText(u"4490 批量更新"_s);
    // The hits are read straight after the key press, so the search has to finish within it; a
    // search in the background would need a wait here.
    QTest::keyClick(words, Qt::Key_Return);
    QStringList found;
    for (int i = 0; i < hits->count(); ++i)
        found << hits->item(i)->data(Qt::UserRole).toString();
    QVERIFY2(found.contains(u"帮助/outline_31.htm"_s), qPrintable(found.join(u' ')));
    // A page is shown from its hit.
    const int batchUpdate = int(found.indexOf(u"帮助/outline_31.htm"_s));
    // Row and index agree because found was filled in list order, and the check above rules out an
    // index of -1. Emitting the signal spares the test from scrolling the row into view.
    emit hits->itemClicked(hits->item(batchUpdate));
    QCOMPARE(window->currentTopic(), u"帮助/outline_31.htm"_s);

    // The first word is one the manual has, the second is not: a search content with either word
    // would still list pages here.
    words->setText(u"4490 不存在的词语"_s);
    QTest::keyClick(words, Qt::Key_Return);
    // An empty result is a single row with a message, so a count of 1 alone does not mean a hit.
    QCOMPARE(hits->count(), 1);
    QCOMPARE(hits->item(0)->text(), HelpTexts::NoHits);
}

void HelpWindowsTest::f1OpensThePageOfTheWindowInUse()
{
    // F1 names the window in use, whichever control has the key; in the
    // help window it does nothing.
    QList<const QWidget*> asked;
    // The callback writes to asked, which is therefore declared first and outlives the shortcut.
    HelpShortcut f1([&asked](const QWidget* window) { asked << window; });
    // On the stack, so it is gone before cleanup() posts deletions for the windows that remain.
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(edit, Qt::Key_F1);
    // The key went to the line edit, yet the window reported is the dialog around it.
    QCOMPARE(asked, QList<const QWidget*>{&dialog});
    HelpWindow* help = HelpWindow::open(nullptr, m_settings);
    QTest::keyClick(help, Qt::Key_F1);
    // Still the one entry from the dialog: the key pressed in the help window added none.
    QCOMPARE(asked.size(), 1);
    // Another key is not F1.
    QTest::keyClick(edit, Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(asked.size(), 1);
}

void HelpWindowsTest::aboutWindow()
{
    m_settings.setValue(SettingKeys::Website, u"https://rigs.invalid"_s);
    m_settings.setValue(SettingKeys::ChatGroup, u"123456"_s);
    m_settings.setValue(SettingKeys::RightsHolder, u"岚迈矿工 版权所有"_s);
    // Long enough to outgrow the box, which the scroll bar check below depends on.
    m_settings.setValue(SettingKeys::AboutWarning, QString(400, u'警'));
    QWidget* window = AboutWindow::open(nullptr, m_settings);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), HelpTexts::AboutTitle);
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window->findChild<QLabel*>(u"标签_版本"_s)->text(), HelpTexts::Version);
    QCOMPARE(window->findChild<QLabel*>(u"标签_QQ群"_s)->text(),
             HelpTexts::WebsiteLine + u"https://rigs.invalid\n"_s + HelpTexts::ChatGroupLine + u"123456"_s);
    QCOMPARE(window->findChild<QLabel*>(u"标签_版权"_s)->text(), u"岚迈矿工 版权所有"_s);

    auto* warning = window->findChild<QPlainTextEdit*>(u"编辑框_警告"_s);
    QVERIFY(warning->isReadOnly());
    // The indent is put in front by the window; the stored setting does not contain it.
    QCOMPARE(warning->toPlainText(), HelpTexts::WarningIndent + QString(400, u'警'));
    // Typing changes nothing; the long text scrolls inside the box.
    warning->setFocus();
    QTest::keyClicks(warning, u"abc"_s);
    QCOMPARE(warning->toPlainText(), HelpTexts::WarningIndent + QString(400, u'警'));
    QVERIFY(warning->verticalScrollBar()->maximum() > 0);

    // 确定 closes it.
    QPointer<QWidget> guard(window);
    window->findChild<QPushButton*>(u"按钮_确定"_s)->click();
    // The click only posts the deletion. After this line window dangles, and just the guard may be
    // read, which turns null when the widget is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

void HelpWindowsTest::doubleClickCopiesTheAddress()
{
    RecordingPrompter prompter;
    NoticeBoard board(prompter);
    // A known text on the clipboard makes it visible that the first copy leaves it alone.
    QGuiApplication::clipboard()->setText(u"before"_s);
    // A notice without an address invites nothing and copies nothing.
    board.show(ReleaseNotice{ReleaseSource::Program::Xmr, u"3.3"_s, {}});
    board.copyAddress();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
    QVERIFY(prompter.messages().isEmpty());

    board.show(
        ReleaseNotice{ReleaseSource::Program::Monitor, u"4.6.2.0"_s, u"https://downloads.invalid/m"_s});
    board.copyAddress();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"https://downloads.invalid/m"_s);
    // Compares the whole list: exactly one message, so the notice without an address added none.
    QCOMPARE(prompter.texts(), QStringList{HelpTexts::AddressCopied + u"https://downloads.invalid/m"_s});
}

void HelpWindowsTest::noticesTakeTurns()
{
    using Program = ReleaseSource::Program;
    RecordingPrompter prompter;
    NoticeBoard board(prompter, nullptr, 20); // a turn of 20 ms in place of seconds
    // Each signal carries two values, the headline and the full text, hence the pairs compared
    // below.
    QSignalSpy shown(&board, &NoticeBoard::textChanged);
    const ReleaseNotice monitor{Program::Monitor, u"4.6.2.0"_s, u"https://downloads.invalid/m"_s};
    const ReleaseNotice agent{Program::EthEtc, u"2.1.0"_s, u"https://downloads.invalid/e"_s};
    const ReleaseNotice zec{Program::Zec, u"3.0"_s, u"https://downloads.invalid/z"_s};
    board.show(monitor);
    board.show(agent);
    board.show(zec);
    // The newest shows at once: what the operator reads, and the address behind it.
    QCOMPARE(shown.last(), (QVariantList{zec.headline(), zec.text()}));
    QCOMPARE(zec.headline(), u"ZEC版本更新：V3.0 双击我，复制下载地址。"_s);

    // Then every notice in turn; a double-click copies the one shown at that moment.
    for (const ReleaseNotice& next : {monitor, agent, zec, monitor}) {
        // Turns follow the order in which the programs were first shown. After ZEC that gives
        // monitor, agent, ZEC and monitor again, so the fourth step proves the wrap-around. The
        // loop does not wait for events, so showNext() moves the board here, not the timer.
        board.showNext();
        QCOMPARE(board.shown().program, next.program);
        QCOMPARE(shown.last(), (QVariantList{next.headline(), next.text()}));
        board.copyAddress();
        QCOMPARE(QGuiApplication::clipboard()->text(), next.address);
        QCOMPARE(prompter.texts().last(), HelpTexts::AddressCopied + next.address);
    }
    // The turns come by themselves.
    QTRY_COMPARE(board.shown().program, Program::EthEtc);

    // A newer release of a program takes its older notice's place.
    const ReleaseNotice newer{Program::Monitor, u"4.6.3.0"_s, u"https://downloads.invalid/m2"_s};
    board.show(newer);
    QCOMPARE(board.notices().size(), 3);
    QCOMPARE(board.shown().version, newer.version);
    QCOMPARE(shown.last(), (QVariantList{newer.headline(), newer.text()}));
}

// Creates a QApplication, which the widgets and the clipboard need.
QTEST_MAIN(HelpWindowsTest)
#include "tst_helpwindows.moc"
