// Message boxes, questions and helper windows come up above the window they
// belong to, as a window manager stacks them: also above a window that stays
// on top and one that fills the screen. Runs on a real X server with openbox
// (underwindowmanager.sh) and reads the order the window manager keeps on the
// root window.

#include "alarms/alarmnotice.h"
#include "alarms/alarmpopup.h"
#include "alarms/alarmsettingswindow.h"
#include "alarms/alarmsound.h"
#include "base/clock.h"
#include "base/iothread.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "console/widgetprompter.h"
#include "rigconfig/seniorcheck.h"
#include "rigconfig/seniorinput.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"
#include "support/testfiles.h"
#include "update/updatetexts.h"
#include "update/updatewindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int WmTimeoutMs = 10'000;

// One property of the root window as xprop prints it: the window ids in it.
QList<WId> rootWindows(const QString& property)
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-root"_s, u"-notype"_s, property});
    if (!xprop.waitForFinished(5000))
        return {};
    QList<WId> ids;
    static const QRegularExpression id(u"0x[0-9a-fA-F]+"_s);
    for (const auto& match : id.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput())))
        ids << match.captured().toULongLong(nullptr, 16);
    return ids;
}

// The managed windows from the bottom of the stack to its top.
QList<WId> stackingOrder()
{
    return rootWindows(u"_NET_CLIENT_LIST_STACKING"_s);
}

WId activeWindow()
{
    const QList<WId> ids = rootWindows(u"_NET_ACTIVE_WINDOW"_s);
    return ids.isEmpty() ? 0 : ids.first();
}

// Returns once the window manager has handled what was asked of it before:
// it handles requests in order, and now manages a probe window mapped after
// them. The probe takes no focus, so it moves no other window.
bool syncWithWindowManager()
{
    QWidget probe(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    probe.setGeometry(0, 0, 1, 1);
    probe.show();
    return QTest::qWaitFor([&] { return stackingOrder().contains(probe.winId()); }, WmTimeoutMs);
}

// Both managed and upper higher in the window manager's stack than lower.
bool stackedAbove(const QWidget* upper, const QWidget* lower)
{
    if (!upper || !lower || !upper->isVisible() || !lower->isVisible())
        return false;
    const QList<WId> order = stackingOrder();
    const qsizetype up = order.indexOf(upper->winId());
    const qsizetype down = order.indexOf(lower->winId());
    return up >= 0 && down >= 0 && up > down;
}

// Where the window manager leaves upper once it is done placing it: a new
// window may stand above another for a moment before its owner's layer
// applies.
bool settledAbove(QWidget* upper, const QWidget* lower)
{
    return upper && QTest::qWaitForWindowExposed(upper, WmTimeoutMs) && syncWithWindowManager() &&
           stackedAbove(upper, lower);
}

template <typename T> T* shownWindow(const QString& name = {})
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<T*>(window);
        if (found && found->isVisible() && (name.isEmpty() || found->objectName() == name))
            return found;
    }
    return nullptr;
}

QMessageBox* shownBox()
{
    return shownWindow<QMessageBox>();
}

// Asks the window manager to raise and focus window as a pager does: it
// always follows such a request, unlike one from the program itself.
void requestFromTaskbar(const QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* connection = x11->connection();
    const QByteArray name = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = atom->atom;
    event.data.data32[0] = 2; // source: a pager
    event.data.data32[1] = XCB_CURRENT_TIME;
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// The operator picks a window in the taskbar. Asked again while the window
// manager and the program do not both see it active: a request that crosses
// the window manager's own focus handling of a window just mapped may be lost.
void activateFromTaskbar(const QWidget& window)
{
    QElapsedTimer sinceRequest;
    requestFromTaskbar(window);
    sinceRequest.start();
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (activeWindow() == window.winId() && QApplication::activeWindow() == &window)
                return true;
            if (sinceRequest.elapsed() > 1000) {
                requestFromTaskbar(window);
                sinceRequest.restart();
            }
            return false;
        },
        3 * WmTimeoutMs));
}

// Where the operator works: a main window shown and active.
void showActive(QWidget& window, bool fullScreen = false)
{
    window.resize(800, 600);
    if (fullScreen)
        window.showFullScreen();
    else
        window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WmTimeoutMs));
    activateFromTaskbar(window);
}

AlarmNotice notice(const QString& text)
{
    AlarmNotice n;
    n.kind = AlarmKind::Offline;
    n.title = u"断线提示"_s;
    n.text = text;
    n.showPopup = true;
    n.popupSeconds = 0;
    n.popupOnTop = false;
    return n;
}

// A rig on the link that reports once and never fetches an update, so that
// a batch stays running while its question is open.
class SilentRig {
public:
    explicit SilentRig(quint16 linkPort)
    {
        m_link.connectToHost(u"127.0.0.1"_s, linkPort);
        m_link.waitForConnected(5000);
        m_link.write(u"<矿工:silent-1><总算力:30><Shares:1><Rejected:0><运行时间:5><矿池延时:20>"
                     u"<GPU:GPU0 60C 50%><币种:ETH><KH:A><code:>{%pcid:silent-1!%version:1.0!}\n"_s.toUtf8());
    }

private:
    QTcpSocket m_link;
};

} // namespace

class StackingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void updateQuestionOverTheUpdateWindow();
    void alarmPopupOverTheMainWindow();
    void referenceOverTheSettingsWindow_data();
    void referenceOverTheSettingsWindow();
    void messageOverAnAlwaysOnTopWindow();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    SystemClock m_clock;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<RunLog> m_log;
    std::unique_ptr<IoThread> m_io;
    std::unique_ptr<MonitorService> m_service;
    std::unique_ptr<QMainWindow> m_main; // goes first, with the windows it owns
    std::unique_ptr<WidgetPrompter> m_prompter;
};

void StackingTest::init()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X server with a window manager (tests/stacking/underwindowmanager.sh)");
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings =
        std::make_unique<Settings>(m_dir->filePath(u"config.ini"_s), m_dir->filePath(u"install.ini"_s));
    m_log = std::make_unique<RunLog>(m_clock);
    m_main = std::make_unique<QMainWindow>();
    m_main->setWindowTitle(u"岚迈-矿工监视器"_s);
    // As in the program: the prompter's window is the main window.
    m_prompter = std::make_unique<WidgetPrompter>(m_main.get());
}

void StackingTest::cleanup()
{
    if (QMessageBox* box = shownBox())
        box->done(QMessageBox::No);
    m_main.reset();
    m_prompter.reset();
    m_service.reset();
    m_io.reset();
}

void StackingTest::updateQuestionOverTheUpdateWindow()
{
    m_io = std::make_unique<IoThread>();
    m_service = std::make_unique<MonitorService>(*m_settings, *m_log, *m_prompter, m_clock, *m_io, 0);
    MonitorService& service = *m_service;
    QVERIFY(service.start());
    SilentRig rig(service.port());
    QTRY_COMPARE_WITH_TIMEOUT(service.registry().keys().size(), 1, WmTimeoutMs);

    showActive(*m_main);
    const QString file = m_dir->filePath(u"agent_new.exe"_s);
    QVERIFY(writeBytes(file, QByteArray(4096, 'x')));
    const UpdateContext context{service.registry(), service.link(), *m_io, *m_log, *m_prompter, 0,
                                m_dir->path()};
    const QList<RigKey> rigs(service.registry().keys().begin(), service.registry().keys().end());
    QPointer<UpdateWindow> window = UpdateWindow::open(m_main.get(), context, rigs);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window, WmTimeoutMs));
    window->batch().chooseFile(file);
    QTRY_VERIFY_WITH_TIMEOUT(!window->batch().isReadingFile(), WmTimeoutMs);
    window->findChild<QPushButton*>(u"按钮_开始"_s)->click();
    QVERIFY(window->batch().isRunning());

    // The operator works in the main window meanwhile; the update window
    // stays on top of it. Then 取消 on the update window.
    activateFromTaskbar(*m_main);
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(window, m_main.get()), WmTimeoutMs);
    window->findChild<QPushButton*>(u"按钮_取消"_s)->click();

    QTRY_VERIFY_WITH_TIMEOUT(shownBox(), WmTimeoutMs);
    QMessageBox* box = shownBox();
    QCOMPARE(box->text(), UpdateTexts::ConfirmClose);
    QVERIFY(settledAbove(box, window));
    // No: the batch goes on and the window stays.
    box->button(QMessageBox::No)->click();
    QTRY_VERIFY(!shownBox());
    QVERIFY(window && window->isVisible() && window->batch().isRunning());
    delete window;
}

void StackingTest::alarmPopupOverTheMainWindow()
{
    showActive(*m_main);
    AlarmPopup popup(*m_settings);
    popup.show(notice(u"矿机 rig-1 断线"_s));
    QVERIFY(settledAbove(&popup, m_main.get()));
    // Raised, not activated: typing goes on where it was.
    QCOMPARE(activeWindow(), m_main->winId());

    // A later notice, after the operator went back to the main window,
    // brings the open popup up again.
    activateFromTaskbar(*m_main);
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(m_main.get(), &popup), WmTimeoutMs);
    popup.show(notice(u"矿机 rig-2 断线"_s));
    QVERIFY(settledAbove(&popup, m_main.get()));
    QCOMPARE(activeWindow(), m_main->winId());
}

void StackingTest::referenceOverTheSettingsWindow_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("window") << false;
    QTest::newRow("full screen") << true;
}

void StackingTest::referenceOverTheSettingsWindow()
{
    QFETCH(bool, fullScreen);
    // The rig settings window as far as the input is concerned: a main
    // window of its own, in its normal size or in full screen.
    showActive(*m_main);
    QMainWindow settingsWindow(m_main.get(), Qt::Window);
    settingsWindow.setWindowTitle(u"矿机设置"_s);
    showActive(settingsWindow, fullScreen);
    std::unique_ptr<Prompter> settingsPrompter = m_prompter->over(&settingsWindow);

    SeniorInput::edit(&settingsWindow, SeniorFamily::ZEC, {}, *settingsPrompter, {});
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow<QWidget>(u"窗口_高级命令提示"_s), WmTimeoutMs);
    QWidget* reference = shownWindow<QWidget>(u"窗口_高级命令提示"_s);
    auto* input = shownWindow<QDialog>(u"窗口_高级参数"_s);
    QVERIFY(reference && input);
    QVERIFY(settledAbove(input, &settingsWindow));
    QVERIFY(settledAbove(reference, &settingsWindow));

    // A refused entry: the message comes up over the input, over the settings window.
    input->findChild<QLineEdit*>(u"编辑框_高级参数"_s)->setText(u"-i 1"_s);
    input->findChild<QPushButton*>(u"按钮_确定"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(), WmTimeoutMs);
    QMessageBox* box = shownBox();
    QVERIFY(settledAbove(box, input));
    QVERIFY(stackedAbove(box, &settingsWindow));
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!shownBox());
    input->reject();
}

void StackingTest::messageOverAnAlwaysOnTopWindow()
{
    // The alarm settings window stays on top; its refusal of a threshold
    // comes up above it, also when the main window was the active one.
    showActive(*m_main);
    AlarmSound sound(*m_log, u"/nonexistent/soundcheck"_s);
    QPointer<AlarmSettingsWindow> window = AlarmSettingsWindow::open(m_main.get(), *m_settings, *m_prompter,
                                                                     sound, m_dir->filePath(u"RING.mp3"_s));
    QVERIFY(QTest::qWaitForWindowExposed(window, WmTimeoutMs));
    activateFromTaskbar(*m_main);
    QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(window, m_main.get()), WmTimeoutMs);

    QTest::keyClicks(window->findChild<QLineEdit*>(u"编辑框_ETH或ETC阈值"_s), u"10"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(), WmTimeoutMs);
    QMessageBox* box = shownBox();
    QVERIFY(settledAbove(box, window));
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!shownBox());
    delete window;
}

QTEST_MAIN(StackingTest)
#include "tst_stacking.moc"
