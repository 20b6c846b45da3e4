// The phone binding: its field checks, and the window "登录手机" driven through
// its real controls, offscreen, against the loopback push service.
#include "alarmfixture.h"
#include "base/logfile.h"
#include "base/runlog.h"
#include "push/bindingchecks.h"
#include "push/bindingflow.h"
#include "push/bindingwindow.h"
#include "push/pushtexts.h"
#include "support/loopbackpushservice.h"
#include "support/manualclock.h"
#include "web/webclient.h"
#include "web/webtexts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

// Canned answers and expected messages are columns of the tables below, which need both types
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(CannedAnswer)
Q_DECLARE_METATYPE(RecordingPrompter::Message)

namespace {

const QString Phone = u"13812345678"_s;
const QString Code = u"0123456789abcdef0123456789abcdef"_s;
// The web client's error texts end with the host in full-width brackets; the expected messages
// append this to match.
const QString Host = u"（127.0.0.1）"_s;
// This and the names below are the object names by which find() looks up the window's controls, so
// they have to match the window letter for letter.
const QString Tabs = u"选择夹_注册"_s;
const QString PhoneBox = u"编辑框_绑定手机号"_s;
const QString Next = u"按钮_确认手机号"_s;
const QString Finish = u"按钮_完成绑定"_s;
const QString Back = u"按钮_回绑定手机"_s;

using Message = RecordingPrompter::Message;

// Settings pointing at a running loopback push service, the program's web
// client and the two links to the start-up association, counted.
class Binding {
public:
    // The initialisers run in the order the members are declared: the log file needs the fixture's
    // folder, and the run log and the web client need the clock.
    Binding() : logFile(fx.path(u"LanmaiMonitor.log"_s)), log(clock), web(clock)
    {
        log.setLogFile(&logFile);
        QVERIFY(service.start());
        service.configure(fx.settings());
    }
    // Runs before the members go, so the window is deleted while everything its context refers to
    // still exists. If the window has closed itself, the QPointer is null and the delete does
    // nothing.
    ~Binding() { delete window.data(); }

    // Both lambdas work on this object when they are called: one hands out the binding known at
    // that moment, the other counts the associations asked for.
    BindingContext context()
    {
        return {fx.settings(),
                web,
                fx.prompter(),
                log,
                Code,
                [this] { return known; },
                [this] {
                    ++associations;
                }};
    }
    // Null when no window was opened, as happens without a lookup address or with a phone already
    // bound.
    BindingWindow* open() { return window = BindingWindow::open(nullptr, context()); }

    // The control must match in name and in type. A miss prints the name and returns null, so the
    // output tells which control a failing test was after.
    template <typename Control> Control* find(const QString& name) const
    {
        auto* control = window ? window->findChild<Control*>(name) : nullptr;
        if (!control)
            qWarning("no control %s", qPrintable(name));
        return control;
    }
    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    // 0 is the tab for the phone, 1 the one for the details.
    int tab() const { return find<QTabWidget>(Tabs)->currentIndex(); }
    void click(const QString& name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Waits for the request to end: the window's title comes back.
    bool settled() const
    {
        // While a request runs the title is a different one. qWaitFor() keeps the event loop
        // going, so the reply can arrive; if the window closes instead, this ends as false.
        return QTest::qWaitFor([this] { return window && window->windowTitle() == PushTexts::WindowTitle; });
    }
    // Types the phone and clicks "下一步 >".
    void next(const QString& phone = Phone) const
    {
        // The keys are added to what the box already holds; nothing clears it first.
        QTest::keyClicks(edit(PhoneBox), phone);
        click(Next);
    }
    // Through the lookup to the second tab, no message on the way.
    bool onDetailsTab()
    {
        // Bound without details, so the lookup succeeds but both boxes on the second tab stay
        // empty for the test to fill.
        service.bindPhone(Phone, {});
        open();
        next();
        return settled() && tab() == 1 && fx.prompter().messages().isEmpty();
    }
    // Counts what reached the loopback service, over all its paths.
    qsizetype requests() { return service.server().requests().size(); }

    AlarmFixture fx;
    LoopbackPushService service;
    ManualClock clock;
    LogFile logFile;
    RunLog log;
    WebClient web;
    // Empty until a test fills it in, which stands for a start-up association that found nothing.
    PushBinding known;
    int associations = 0;
    // A QPointer, since the window may delete itself; tests wait for it to turn null.
    QPointer<BindingWindow> window;
};

// The sizes are compared first, which keeps the index valid in both lists. A failed check leaves
// this helper and marks the test as failed, but the calling test carries on with its next line.
void compareMessages(const QList<Message>& shown, const QList<Message>& expected)
{
    QCOMPARE(shown.size(), expected.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown[i].kind, expected[i].kind);
        QCOMPARE(shown[i].title, expected[i].title);
        QCOMPARE(shown[i].text, expected[i].text);
    }
}

// The common expectation: one warning and nothing else.
QList<Message> warning(const QString& title, const QString& text)
{
    return {{Message::Kind::Warn, title, text}};
}

} // namespace

class PushBindingTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void fieldChecks_data();
    void fieldChecks();
    void windowDesign();
    void controls_data();
    void controls();
    void lookup_data();
    void lookup();
    void registration_data();
    void registration();
    void backSendsNothing();
    void notConfigured_data();
    void notConfigured();
    void existingBinding_data();
    void existingBinding();
};

// QTest calls this after each test and each data row, also a failed one, so no window is left for
// the next. topLevelWidgets() returns a list of its own, which deleting a window does not change.
void PushBindingTest::cleanup()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<BindingWindow*>(window))
            delete window;
}

void PushBindingTest::fieldChecks_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("weChat");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("title"); // empty: accepted
    QTest::addColumn<QString>("message");

    using namespace PushTexts;
    const QString weChat = u"farm_ops"_s;
    const QString email = u"ops@example.cn"_s;
    // Every field wrong: the phone is told first, then the WeChat ID, then the e-mail.
    QTest::newRow("phone empty") << QString() << QString() << QString() << Incomplete << PhoneEmpty;
    // The other two fields are empty as well, yet the phone alone is told.
    QTest::newRow("10 digits") << u"1381234567"_s << QString() << QString() << PhoneWrongTitle << PhoneWrong;
    QTest::newRow("12 digits") << u"138123456789"_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    QTest::newRow("begins 12") << u"12812345678"_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    QTest::newRow("begins 16") << u"16812345678"_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    // The last eleven digits are a valid number, so a search for the pattern anywhere in the text
    // would accept it; the whole text has to match.
    QTest::newRow("inside a longer number")
        << u"9913812345678"_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    // Eleven characters with a comma in second place. In a pattern such as 1[3,5,8] the comma is
    // one of the accepted characters, which this row rules out.
    QTest::newRow("comma of the pattern's class")
        << u"1,812345678"_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    // Blanks are not removed before the check, neither inside nor at the end.
    QTest::newRow("spaces") << u"138 1234 5678"_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    QTest::newRow("space after") << u"13812345678 "_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    // These are digits to Unicode, so a test by character class could let them through; ASCII
    // digits are required.
    QTest::newRow("full-width digits")
        << u"１３８１２３４５６７８"_s << weChat << email << PhoneWrongTitle << PhoneWrong;
    QTest::newRow("WeChat empty") << Phone << QString() << QString() << Incomplete << WeChatEmpty;
    // An 8 is refused at the beginning but allowed later on, as "ops8" in the last row shows.
    QTest::newRow("WeChat begins 8") << Phone << u"8farm"_s << QString() << WeChatWrongTitle << WeChatWrong;
    QTest::newRow("e-mail empty") << Phone << weChat << QString() << Incomplete << EmailEmpty;
    // The dot has to come after the @. This address has none, and the one in the next row has its
    // dot before the @.
    QTest::newRow("no dot after @") << Phone << weChat << u"ops@examplecn"_s << EmailWrongTitle << EmailWrong;
    QTest::newRow("dot only before @") << Phone << weChat << u"o.ps@cn"_s << EmailWrongTitle << EmailWrong;
    // A valid address followed by more text is refused, again because the whole text must match.
    QTest::newRow("more after the address")
        << Phone << weChat << u"ops@example.cn;x"_s << EmailWrongTitle << EmailWrong;
    QTest::newRow("valid") << Phone << weChat << email << QString() << QString();
    // Another accepted prefix, 177, and an address with a dot, a hyphen and a plus before the @
    // and several dots after it.
    QTest::newRow("valid, other prefixes")
        << u"17712345678"_s << u"ops8"_s << u"a.b-c+d@mail.example.com.cn"_s << QString() << QString();
}

void PushBindingTest::fieldChecks()
{
    QFETCH(QString, phone);
    QFETCH(QString, weChat);
    QFETCH(QString, email);
    QFETCH(QString, title);
    QFETCH(QString, message);

    // Returns the first fault found, or nothing when all three fields are accepted.
    const auto fault = BindingChecks::all(phone, weChat, email);
    if (title.isEmpty()) {
        QVERIFY(!fault);
        QVERIFY(!BindingChecks::phone(phone));
        return;
    }
    QVERIFY(fault);
    QCOMPARE(fault->title, title);
    QCOMPARE(fault->message, message);
    // The first tab checks the phone alone.
    const bool phoneFault = message == PushTexts::PhoneEmpty || message == PushTexts::PhoneWrong;
    // For a fault in the phone both checks must return the same title and message; for one in a
    // later field, the phone alone must be accepted.
    QCOMPARE(BindingChecks::phone(phone), phoneFault ? fault : std::nullopt);
}

void PushBindingTest::windowDesign()
{
    Binding b;
    // Set before the window opens, because the label with the QR code must show this address as
    // its tooltip.
    b.fx.settings().setValue(SettingKeys::PushFollowAddress, u"https://push.invalid/follow?farm=7"_s);
    QVERIFY(b.open());
    QVERIFY(b.window->isVisible());
    QCOMPARE(b.window->windowTitle(), u"登录手机"_s);
    QCOMPARE(b.window->size(), QSize(496, 284));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(b.window->minimumSize(), b.window->maximumSize());
    QCOMPARE(b.window->palette().color(QPalette::Window), QColor(Qt::white));
    const Qt::WindowFlags flags = b.window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!b.window->parentWidget());
    // Compares the frame and not the client area, so the title bar counts when the window is
    // centred on the usable screen.
    QCOMPARE(b.window->frameGeometry().center(),
             QGuiApplication::primaryScreen()->availableGeometry().center());

    auto* tabs = b.find<QTabWidget>(Tabs);
    QCOMPARE(tabs->geometry(), QRect(0, 0, 489, 256));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), u"绑定手机"_s);
    QCOMPARE(tabs->tabText(1), u"完善资料"_s);
    QCOMPARE(tabs->currentIndex(), 0);
    // Only the step buttons move between the tabs.
    QVERIFY(!tabs->tabBar()->isVisible());

    auto* qr = b.find<QLabel>(u"图片框_服务号二维码"_s);
    QVERIFY(!qr->pixmap().isNull());
    // The code may be drawn smaller than its 120 × 120 label but must not exceed it.
    QVERIFY(qr->pixmap().width() <= 120 && qr->pixmap().height() <= 120);
    QCOMPARE(qr->toolTip(), u"https://push.invalid/follow?farm=7"_s);
    // Before a lookup the third step shows its number and no text yet.
    QCOMPARE(b.find<QLabel>(u"标签_绑定步骤三"_s)->text(), u"3、"_s);
    QVERIFY(b.edit(u"编辑框_确认绑定手机号"_s)->isReadOnly());
    QVERIFY(!b.edit(u"编辑框_微信号"_s)->isReadOnly());

    // The phone box takes digits only.
    QTest::keyClicks(b.edit(PhoneBox), u"138-1234 abc5678"_s);
    // The dash, the blank and the three letters are dropped: 138, 1234 and 5678 are left and join
    // to the full phone number.
    QCOMPARE(b.edit(PhoneBox)->text(), Phone);

    // Esc closes it; nothing was sent on the way.
    QTest::keyClick(b.window, Qt::Key_Escape);
    // The window is not gone at once when the key is handled, so the check keeps the event loop
    // running until the QPointer turns null.
    QTRY_VERIFY(!b.window);
    QCOMPARE(b.requests(), 0);
}

// One row per control. The rectangles count from the window's corner, not from the tab page the
// control sits on.
void PushBindingTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("tabs"); // the tabs it shows on
    QTest::addColumn<QRect>("place");     // in the window
    QTest::addColumn<QString>("text");

    const QList<int> bind{0};
    const QList<int> details{1};
    // Names the row after its control, so a failure tells at once which one is out of place.
    const auto row = [](const QString& name, const QList<int>& tabs, const QRect& place,
                        const QString& text) {
        QTest::newRow(qPrintable(name)) << name << tabs << place << text;
    };
    row(u"标签_绑定步骤一"_s, bind, {8, 8, 392, 24},
        u"1、扫描下面的二维码关注岚迈矿工服务号，选择我的矿机绑定手机。"_s);
    // The picture is a label too; while it shows a pixmap its text is empty.
    row(u"图片框_服务号二维码"_s, bind, {184, 35, 120, 120}, QString());
    row(u"标签_绑定步骤二"_s, bind, {8, 160, 395, 24}, u"2、输入以绑定的岚迈矿工服务号的手机号，点下一步"_s);
    row(u"标签_绑定手机号"_s, bind, {63, 195, 64, 24}, u"手机号："_s);
    row(PhoneBox, bind, {136, 193, 240, 24}, QString());
    row(Next, bind, {296, 226, 73, 24}, u"下一步 >"_s);
    row(u"标签_绑定步骤三"_s, details, {8, 27, 408, 24}, u"3、"_s);
    row(u"标签_确认绑定手机号"_s, details, {96, 96, 48, 24}, u"手机号："_s);
    row(u"编辑框_确认绑定手机号"_s, details, {180, 94, 240, 24}, QString());
    row(u"标签_微信号"_s, details, {38, 131, 106, 24}, u"与手机绑定的微信号"_s);
    row(u"编辑框_微信号"_s, details, {180, 132, 240, 24}, QString());
    row(u"标签_邮箱"_s, details, {87, 167, 56, 24}, u"您的邮箱"_s);
    row(u"编辑框_邮箱"_s, details, {180, 169, 240, 24}, QString());
    row(Back, details, {207, 226, 73, 24}, u"< 上一步"_s);
    row(Finish, details, {296, 226, 73, 24}, u"完成"_s);
    // The one control listed for both tabs, at the same place on each.
    row(u"按钮_退出"_s, {0, 1}, {384, 226, 80, 24}, u"退出"_s);
}

void PushBindingTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, tabs);
    QFETCH(QRect, place);
    QFETCH(QString, text);

    Binding b;
    QVERIFY(b.open());
    auto* control = b.find<QWidget>(name);
    QVERIFY(control);
    for (int tab : {0, 1}) {
        // Switches directly, without a lookup, since the layout alone is checked here.
        b.find<QTabWidget>(Tabs)->setCurrentIndex(tab);
        QCOMPARE(control->isVisible(), tabs.contains(tab));
        if (!control->isVisible())
            continue;
        // A control on a page reports its position relative to its parent; mapTo() turns that into
        // window coordinates, as the table gives them.
        QCOMPARE(QRect(control->mapTo(b.window, QPoint(0, 0)), control->size()), place);
        // Nothing covers it: the control itself takes a click at its centre.
        QCOMPARE(b.window->childAt(place.center()), control);
    }
    // The text is read according to the control's type. Line edits have no caption, so for them
    // the type is all that is checked.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
    else
        QVERIFY(qobject_cast<QLineEdit*>(control));
}

// Each row sets up the service, types a phone and tells where the window must end. With canned
// set, the given answer replaces the service's own, so bound has no effect in those rows.
void PushBindingTest::lookup_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("bound");     // bound on the loopback service
    QTest::addColumn<QString>("weChat"); // ... with these details
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("canned"); // the lookup answers `answer` instead
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("sent");        // a lookup went out
    QTest::addColumn<int>("tab");          // where the window is then
    QTest::addColumn<QString>("stepText"); // of the second tab
    QTest::addColumn<QList<Message>>("messages");

    using namespace PushTexts;
    // Fills the answer column where canned is false; lookup() does not use it then.
    const CannedAnswer none;
    const QList<Message> quiet;
    QTest::newRow("bound, registered before") << Phone << true << u"farm_ops"_s << u"ops@example.cn"_s
                                              << false << none << true << 1 << StepThreeRegistered << quiet;
    QTest::newRow("bound, details missing") << Phone << true << QString() << QString() << false << none
                                            << true << 1 << StepThreeIncomplete << quiet;
    // One detail missing counts as incomplete. The WeChat ID the service does hold is not filled
    // in: lookup() expects the typed one to stay.
    QTest::newRow("bound, e-mail missing") << Phone << true << u"farm_ops"_s << QString() << false << none
                                           << true << 1 << StepThreeIncomplete << quiet;
    // The service answered, but does not know the phone: a message of its own, with the number in
    // it, apart from the failures below.
    QTest::newRow("not bound")
        << Phone << false << QString() << QString() << false << none << true << 0 << StepThreeBlank
        << warning(NotBoundTitle,
                   u"手机号：13812345678，未在岚迈矿工服务号绑定，请确认绑定后点下一步继续。"_s);
    // A code that stands for neither bound nor unbound is shown to the operator as it came.
    QTest::newRow("failure code") << Phone << false << QString() << QString() << true
                                  << CannedAnswer::json(
                                         R"({"code":3,"Email":"","WeChat":"","openid":"","phone":""})")
                                  << true << 0 << StepThreeBlank
                                  << warning(BindFailedTitle, u"13812345678，绑定失败，失败码：3"_s);
    // Accepts the request and sends nothing back, so the client's time limit has to end the
    // lookup.
    CannedAnswer silent;
    silent.mode = CannedAnswer::Mode::NeverAnswer;
    QTest::newRow("no reply in time") << Phone << true << QString() << QString() << true << silent << true
                                      << 0 << StepThreeBlank << warning(BindFailedTitle, TimedOut);
    // A page arriving with a good status is still no reply of the service, so the content decides.
    QTest::newRow("not JSON") << Phone << true << QString() << QString() << true
                              << CannedAnswer::text("<html><title>请登录</title></html>") << true << 0
                              << StepThreeBlank << warning(BindFailedTitle, BadReply);
    // lookup() puts a login page at /portal, so even a followed redirect leads to no JSON, and the
    // operator is told of a bad reply.
    QTest::newRow("redirect to a login page")
        << Phone << true << QString() << QString() << true << CannedAnswer::redirect(302, "/portal") << true
        << 0 << StepThreeBlank << warning(BindFailedTitle, BadReply);
    QTest::newRow("error status") << Phone << true << QString() << QString() << true
                                  << CannedAnswer::text("busy", 503) << true << 0 << StepThreeBlank
                                  << warning(BindFailedTitle, WebTexts::ErrorStatus + u" 503"_s + Host);
    // The reply is valid JSON with a good code, so the size limit alone can refuse it: over 4096
    // bytes against the 1024 set in lookup().
    QTest::newRow("too large") << Phone << true << QString() << QString() << true
                               << CannedAnswer::json(R"({"code":1,"Email":")" + QByteArray(4096, 'x') + "\"}")
                               << true << 0 << StepThreeBlank
                               << warning(BindFailedTitle, WebTexts::ErrorBodyTooLarge + Host);
    // Digits pass the box's own filter, so the number can be typed; the check on the click stops
    // it before a request is made.
    QTest::newRow("phone refused") << u"12812345678"_s << true << QString() << QString() << false << none
                                   << false << 0 << StepThreeBlank << warning(PhoneWrongTitle, PhoneWrong);
}

void PushBindingTest::lookup()
{
    QFETCH(QString, phone);
    QFETCH(bool, bound);
    QFETCH(QString, weChat);
    QFETCH(QString, email);
    QFETCH(bool, canned);
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, sent);
    QFETCH(int, tab);
    QFETCH(QString, stepText);
    QFETCH(QList<Message>, messages);

    Binding b;
    // Tight limits keep the silent and the oversized rows short.
    WebOptions options;
    options.timeoutMs = 500; // what the silent service is waited for
    options.maxBodyBytes = 1024;
    QVERIFY(b.web.setOptions(options));
    if (bound)
        b.service.bindPhone(Phone, {email, weChat, u"oX8k2-secret-openid"_s});
    if (canned)
        b.service.server().setAnswer(LoopbackPushService::LookupPath, answer);
    b.service.server().setAnswer("/portal", CannedAnswer::text("<html>login</html>", 200, "text/html"));
    // What the operator typed on the second tab earlier stays unless the service knows better.
    QVERIFY(b.open());
    QTest::keyClicks(b.edit(u"编辑框_微信号"_s), u"typed_id"_s);

    b.next(phone);
    // Clicking does not wait for the reply. The event loop has not run again when the title is
    // compared, so the window is still seen in its busy state.
    if (sent) {
        // While the lookup runs: its title, and no second request.
        QCOMPARE(b.window->windowTitle(), u"正在验证手机号请稍后……"_s);
        QVERIFY(!b.button(Next)->isEnabled());
        QVERIFY(b.settled());
        QVERIFY(b.button(Next)->isEnabled());
        const QList<QUrlQuery> queries = b.service.queries(LoopbackPushService::LookupPath);
        // One query despite everything typed and clicked, carrying the phone, the access key and
        // the program's code.
        QCOMPARE(queries.size(), 1);
        QCOMPARE(queries[0].queryItemValue(u"phone"_s), phone);
        QCOMPARE(queries[0].queryItemValue(u"key"_s), b.service.accessKey);
        QCOMPARE(queries[0].queryItemValue(u"code"_s), Code);
    } else {
        // A refused phone must not even change the title.
        QCOMPARE(b.window->windowTitle(), PushTexts::WindowTitle);
        QCOMPARE(b.requests(), 0);
    }
    compareMessages(b.fx.prompter().messages(), messages);
    QCOMPARE(b.tab(), tab);
    QCOMPARE(b.find<QLabel>(u"标签_绑定步骤三"_s)->text(), stepText);
    if (tab == 1) {
        QCOMPARE(b.edit(u"编辑框_确认绑定手机号"_s)->text(), phone);
        // Details come from the service when it has both of them. Otherwise the ID typed before
        // the lookup stays and the e-mail box remains empty.
        const bool filled = stepText == PushTexts::StepThreeRegistered;
        QCOMPARE(b.edit(u"编辑框_微信号"_s)->text(), filled ? weChat : u"typed_id"_s);
        QCOMPARE(b.edit(u"编辑框_邮箱"_s)->text(), filled ? email : QString());
    }
    // Nothing is stored before the registration. A failure's reason is in the
    // log file, without the query's access key or the reply's openid.
    QVERIFY(!b.fx.onDisk(SettingKeys::WeChatRegistered));
    // The association belongs to a finished registration; a lookup alone must not start it.
    QCOMPARE(b.associations, 0);
    QFile logged(b.logFile.path());
    // With nothing logged the file may not exist, and failing to open it counts as empty.
    const QByteArray notes = logged.open(QIODevice::ReadOnly) ? logged.readAll() : QByteArray();
    QVERIFY(!notes.contains(b.service.accessKey.toLatin1()));
    // The openid bound above contains this word, so finding it would mean that the reply was
    // written to the log.
    QVERIFY(!notes.contains("secret"));
    // The three reasons that must leave a trace in the log file. A timeout, an unbound phone and a
    // failure code are told to the operator but not logged.
    const QStringList noted{PushTexts::BadReply, WebTexts::ErrorStatus + u" 503"_s + Host,
                            WebTexts::ErrorBodyTooLarge + Host};
    // Holds in both directions: a listed reason must be in the log, and with any other outcome the
    // log must be empty. The test for an empty list comes first and guards messages[0].
    QCOMPARE(!notes.isEmpty(), !messages.isEmpty() && noted.contains(messages[0].text));
}

// Each row fills in the details tab after a successful lookup. A row is sent when the entries pass
// the window's own checks, and stored when the service then confirms.
void PushBindingTest::registration_data()
{
    QTest::addColumn<QString>("weChat");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("canned"); // the registration answers `answer` instead of the service
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QList<Message>>("messages");

    using namespace PushTexts;
    const CannedAnswer none;
    // Characters of a query in the typed fields stay inside their values.
    QTest::newRow("added") << u" farm&WeChat=x "_s << u"ops+farm@example.cn"_s << false << none << true
                           << true << QList<Message>{{Message::Kind::Inform, BoundTitle, Bound}};
    // The service gives a reason in msg, but the operator is told the general failure text.
    QTest::newRow("service refuses") << u"farm_ops"_s << u"ops@example.cn"_s << true
                                     << CannedAnswer::json(R"({"msg":"该手机号已绑定"})") << true << false
                                     << warning(BindFailedTitle, RegisterFailed);
    CannedAnswer silent;
    silent.mode = CannedAnswer::Mode::NeverAnswer;
    QTest::newRow("no reply in time") << u"farm_ops"_s << u"ops@example.cn"_s << true << silent << true
                                      << false << warning(BindFailedTitle, TimedOut);
    // The words for success do not count when they come as plain text: the reply must be JSON. The
    // message gives the failure and, on a second line, the cause.
    QTest::newRow("not JSON") << u"farm_ops"_s << u"ops@example.cn"_s << true
                              << CannedAnswer::text("添加成功", 200, "text/html") << true << false
                              << warning(BindFailedTitle, RegisterFailed + u'\n' + BadReply);
    // The last two rows are stopped by the field checks, so no registration goes out.
    QTest::newRow("WeChat ID refused") << u"8farm"_s << u"ops@example.cn"_s << false << none << false << false
                                       << warning(WeChatWrongTitle, WeChatWrong);
    QTest::newRow("e-mail refused") << u"farm_ops"_s << u"ops@example"_s << false << none << false << false
                                    << warning(EmailWrongTitle, EmailWrong);
}

void PushBindingTest::registration()
{
    QFETCH(QString, weChat);
    QFETCH(QString, email);
    QFETCH(bool, canned);
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, sent);
    QFETCH(bool, stored);
    QFETCH(QList<Message>, messages);

    Binding b;
    QVERIFY(b.onDetailsTab());
    if (canned)
        b.service.server().setAnswer(LoopbackPushService::RegisterPath, answer);
    // Set after the lookup, so the short limit applies to the registration alone.
    WebOptions options;
    options.timeoutMs = 500; // what the silent service is waited for
    QVERIFY(b.web.setOptions(options));

    QTest::keyClicks(b.edit(u"编辑框_微信号"_s), weChat);
    QTest::keyClicks(b.edit(u"编辑框_邮箱"_s), email);
    b.click(Finish);
    if (sent) {
        QCOMPARE(b.window->windowTitle(), u"13812345678，正在提交绑定信息请稍后……"_s);
        QVERIFY(!b.button(Finish)->isEnabled());
        // Going back is blocked as well, so the phone cannot be changed while its registration is
        // under way.
        QVERIFY(!b.button(Back)->isEnabled());
        // After a success the window closes, so its absence ends the wait too; settled() would
        // count that as a failure.
        QVERIFY(
            QTest::qWaitFor([&] { return !b.window || b.window->windowTitle() == PushTexts::WindowTitle; }));
        const QList<QUrlQuery> queries = b.service.queries(LoopbackPushService::RegisterPath);
        QCOMPARE(queries.size(), 1);
        // Comparing the whole list shows that no parameter was added. In " farm&WeChat=x " an
        // unescaped & would split the value and give a second WeChat item. Blanks around the typed
        // text are gone by now.
        QCOMPARE(queries[0].queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{u"phone"_s, Phone},
                                                     {u"Email"_s, email.trimmed()},
                                                     {u"WeChat"_s, weChat.trimmed()},
                                                     {u"code"_s, Code}}));
    } else {
        QVERIFY(b.service.queries(LoopbackPushService::RegisterPath).isEmpty());
    }
    compareMessages(b.fx.prompter().messages(), messages);
    // A stored registration asks for the association exactly once, and a failed one not at all.
    QCOMPARE(b.associations, stored ? 1 : 0);
    if (stored) {
        // The flag is written to the file as this character, not as 1 or true.
        QCOMPARE(b.fx.onDisk(SettingKeys::WeChatRegistered), std::optional(u"真"_s));
        QCOMPARE(b.fx.onDisk(SettingKeys::WeChatPhone), std::optional(Phone));
        QCOMPARE(b.service.user(Phone).weChat, weChat.trimmed());
        QCOMPARE(b.service.user(Phone).email, email);
        // Its work done, the window closes.
        QTRY_VERIFY(!b.window);
    } else {
        // A failure leaves the settings untouched and the window open on the same tab with its
        // button enabled, so the operator can try again.
        QVERIFY(!b.fx.onDisk(SettingKeys::WeChatRegistered));
        QVERIFY(!b.fx.onDisk(SettingKeys::WeChatPhone));
        QVERIFY(b.window->isVisible());
        QCOMPARE(b.tab(), 1);
        QCOMPARE(b.window->windowTitle(), PushTexts::WindowTitle);
        QVERIFY(b.button(Finish)->isEnabled());
    }
}

void PushBindingTest::backSendsNothing()
{
    Binding b;
    QVERIFY(b.onDetailsTab());
    // Taken after the lookup, which has already made a request of its own.
    const qsizetype before = b.requests();
    b.click(Back);
    QCOMPARE(b.tab(), 0);
    QCOMPARE(b.requests(), before);
    QVERIFY(b.fx.prompter().messages().isEmpty());
    QCOMPARE(b.edit(PhoneBox)->text(), Phone);
    // Lets a request that the click might have queued go out before counting again.
    QCoreApplication::processEvents();
    QCOMPARE(b.requests(), before);
}

void PushBindingTest::notConfigured_data()
{
    QTest::addColumn<bool>("viaMenu"); // else the window was open already and 下一步 is clicked
    QTest::newRow("微信告警") << true;
    QTest::newRow("下一步") << false;
}

// Without a lookup address both ways in must end in the same message and send nothing.
void PushBindingTest::notConfigured()
{
    QFETCH(bool, viaMenu);

    Binding b;
    // Every other address still leads to the service: none of them is used.
    b.fx.settings().setValue(SettingKeys::PushLookupAddress, QString());
    // The phone is bound, so a lookup sent by mistake would succeed and show up as a request and a
    // change of tab.
    b.service.bindPhone(Phone, {});
    if (viaMenu) {
        QVERIFY(!b.open());
    } else {
        // Built directly, since open() refuses without an address; this stands for a window opened
        // before the address was emptied. The QPointer lets Binding delete it at the end.
        b.window = new BindingWindow(b.context());
        b.window->show();
        b.next();
        QCOMPARE(b.tab(), 0);
    }
    compareMessages(b.fx.prompter().messages(),
                    {{Message::Kind::Inform, PushTexts::WindowTitle, PushTexts::NotConfigured}});
    // Nothing may be in flight in the client either; the loopback's own count is checked once
    // pending events have run.
    QCOMPARE(b.web.pendingCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(b.requests(), 0);
}

// The window is skipped when both halves agree: the phone stored in the settings and the binding
// found by the association. One of them alone is not enough.
void PushBindingTest::existingBinding_data()
{
    QTest::addColumn<bool>("stored"); // Reg and phone in config.ini
    QTest::addColumn<bool>("known");  // the association found the phone bound
    QTest::newRow("stored and known") << true << true;
    QTest::newRow("stored, association failed") << true << false;
    QTest::newRow("known, not stored") << false << true;
}

void PushBindingTest::existingBinding()
{
    QFETCH(bool, stored);
    QFETCH(bool, known);

    Binding b;
    if (stored) {
        b.fx.settings().setValue(SettingKeys::WeChatPhone, Phone);
        b.fx.settings().setFlag(SettingKeys::WeChatRegistered, true);
    }
    // Set before open(), which asks for the known binding through the context.
    if (known)
        b.known = PushBinding{u"1"_s, u"ops@example.cn"_s, u"farm_ops"_s, u"oX8k2"_s};

    BindingWindow* first = b.open();
    // The message takes the WeChat ID from the known binding and the phone from the settings,
    // which is why both have to be there.
    if (stored && known) {
        QVERIFY(!first);
        compareMessages(b.fx.prompter().messages(),
                        {{Message::Kind::Inform, u"微信告警"_s,
                          u"farm_ops，已成功绑定微信，绑定微信手机号：13812345678"_s}});
        return;
    }
    // With either half missing the window opens as for a first binding, and without a message.
    QVERIFY(first && first->isVisible());
    QVERIFY(b.fx.prompter().messages().isEmpty());
}

// The window needs a full QApplication. The moc file is included below because the test class is
// declared in a source file, not in a header.
QTEST_MAIN(PushBindingTest)
#include "tst_pushbinding.moc"
