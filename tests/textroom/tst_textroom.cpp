// Every text the operator is asked to read shows whole: the windows open at
// their designed sizes with the CJK font that setup installs, their texts
// filled with the longest values they meet in practice, and each label,
// status-bar panel and message box is measured against its room.

#include "base/cp936.h"
#include "base/iothread.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "console/autostart.h"
#include "console/consolecontext.h"
#include "console/consoletable.h"
#include "console/mainwindow.h"
#include "console/statuspanels.h"
#include "console/widgetprompter.h"
#include "help/aboutwindow.h"
#include "help/releasecheck.h"
#include "profit/marketsources.h"
#include "profit/priceyieldround.h"
#include "profit/priceyieldwindow.h"
#include "profit/profitcontext.h"
#include "profit/sourcetexts.h"
#include "rigconfig/coinswitchwindow.h"
#include "riglink/commandbatch.h"
#include "riglink/commandtexts.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"
#include "web/webclient.h"
#include "web/webtexts.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What "微软雅黑" falls back to on Linux (fonts-wqy-microhei).
const QString CjkFamily = u"WenQuanYi Micro Hei"_s;
// A chat-group number as long as they come.
const QString ChatGroup = u"1234567890"_s;

// The services as the operator sets them up; their hosts stand in the
// reasons, so a real host name makes the status line as long as it gets.
QList<SourceFailure> failuresOf(const QString& reason)
{
    QList<SourceFailure> failures;
    const auto fail = [&](const QString& service, const QStringList& items, const QString& host) {
        for (const QString& item : items)
            failures.append({service, item, reason + u'（' + host + u'）'});
    };
    fail(SourceTexts::Fixer, {QString()}, u"data.fixer.io"_s);
    fail(SourceTexts::Bittrex, {u"BTC"_s, u"SC"_s, u"DCR"_s, u"LBC"_s}, u"bittrex.com"_s);
    fail(SourceTexts::Bitfinex, {u"ETH"_s, u"ETC"_s, u"ZEC"_s, u"BTG"_s, u"ETP"_s, u"XMR"_s},
         u"api.bitfinex.com"_s);
    fail(SourceTexts::Whattomine, {QString()}, u"whattomine.com"_s);
    return failures;
}

// The status line of 理论收益 when every service failed for this reason:
// the failures, and no exchange rate.
QString statusLine(const QString& reason)
{
    return SourceTexts::FailuresPrefix + MarketSources::failureText(failuresOf(reason)) +
           SourceTexts::FailureSeparator + SourceTexts::NoRate;
}

// Why a label's text does not fit its contents rectangle; empty when it fits.
QString clipped(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return {};
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const QFontMetrics metrics(label->font());
    QSize need;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap())
            document.setTextWidth(room.width());
        need = QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
    } else if (label->wordWrap()) {
        need = metrics
                   .boundingRect(QRect(0, 0, room.width(), 100000),
                                 Qt::TextWordWrap | Qt::TextExpandTabs | int(label->alignment()), text)
                   .size();
    } else {
        const QStringList lines = text.split(u'\n');
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        need = QSize(width, int(lines.size()) * metrics.lineSpacing() - metrics.leading());
    }
    // Cut short by the program itself: the label fits, the text does not.
    if (text.contains(u'…'))
        return u"%1 \"%2\": elided"_s.arg(label->objectName(), text);
    if (need.width() <= room.width() && need.height() <= room.height())
        return {};
    return u"%1 \"%2\": needs %3 × %4, has %5 × %6"_s.arg(label->objectName(), text)
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// Why a message box is too narrow for its title; empty when it is not.
QString titleClipped(const QMessageBox* box)
{
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int need =
        QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + WidgetPrompter::TitleBarReserve;
    if (need <= box->width())
        return {};
    return u"title \"%1\": needs %2, the box is %3 wide"_s.arg(box->windowTitle())
        .arg(need)
        .arg(box->width());
}

// The monitor's console with its rig table and status bar, the chat group set.
struct Console {
    Console()
        : settings(dir.filePath(u"config.ini"_s), writeInstall()), runLog(clock),
          service(settings, runLog, prompter, clock, io, 0), autostart(dir.filePath(u"autostart"_s))
    {
        window.emplace(
            ConsoleContext{settings, runLog, prompter, service, autostart, u"/opt/rigmonitor"_s, {}});
        table =
            new ConsoleTable(*window, ConsoleContext{settings, runLog, prompter, service, autostart, {}, {}});
        window->show();
    }
    ~Console()
    {
        window.reset();
        service.stop();
    }
    QString writeInstall()
    {
        const QString path = dir.filePath(u"install.ini"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(Cp936::encode(u"[监控器]\r\nQQ群="_s + ChatGroup + u"\r\n"_s));
        return path;
    }

    QTemporaryDir dir;
    ManualClock clock;
    RecordingPrompter prompter;
    Settings settings;
    RunLog runLog;
    IoThread io;
    MonitorService service;
    Autostart autostart;
    std::optional<MainWindow> window;
    ConsoleTable* table = nullptr;
};

// The profit tools' surroundings, without any service set.
struct Profit {
    Profit()
        : settings(dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s)), log(clock), web(clock),
          registry(clock)
    {}
    ProfitContext context() { return {settings, web, registry, log, prompter, dir.path()}; }

    QTemporaryDir dir;
    ManualClock clock;
    Settings settings;
    RunLog log;
    WebClient web;
    RigRegistry registry;
    RecordingPrompter prompter;
};

// One scene: opens its windows, fills them, and hands back the top-level
// windows to measure. What it opens lives until the scene is destroyed.
struct Scene {
    std::function<QList<QWidget*>(Scene&)> open;
    std::unique_ptr<Console> console;
    std::unique_ptr<Profit> profit;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<WidgetPrompter> prompter;
    std::unique_ptr<RecordingPrompter> recorder;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<RunLog> log;
    std::unique_ptr<CommandBatch> batch;
    QList<QPointer<QWidget>> opened;
};

QList<QWidget*> consoleWithNotice(Scene& scene, const std::optional<ReleaseNotice>& notice)
{
    scene.console = std::make_unique<Console>();
    if (notice)
        scene.console->table->statusPanels().showNotice(notice->headline(), notice->text());
    QWidget* window = &*scene.console->window;
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("main window not exposed");
    QTest::qWait(50); // the status bar settles after the panel's new text
    return {window};
}

QList<QWidget*> priceYield(Scene& scene, const QString& reason)
{
    scene.profit = std::make_unique<Profit>();
    PriceYieldWindow* window = PriceYieldWindow::open(nullptr, scene.profit->context());
    scene.opened.append(window);
    // No service is set: the round ends at once; then the worst line.
    if (!QTest::qWaitFor([window] { return !window->round().isRunning(); }, 20000))
        qWarning("the price round did not end");
    window->findChild<QLabel*>(u"标签_获取状态"_s)->setText(statusLine(reason));
    return {window};
}

QList<QWidget*> messageBox(Scene& scene, const QString& title, const QString& text)
{
    scene.host = std::make_unique<QWidget>();
    scene.host->resize(1232, 694);
    scene.host->show();
    if (!QTest::qWaitForWindowExposed(scene.host.get()))
        qWarning("host window not exposed");
    scene.prompter = std::make_unique<WidgetPrompter>(scene.host.get());
    scene.prompter->inform(title, text);
    QList<QWidget*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.append(box);
    for (QWidget* box : std::as_const(boxes))
        scene.opened.append(box);
    return boxes;
}

QList<QWidget*> coinSwitch(Scene& scene)
{
    scene.clock = std::make_unique<ManualClock>();
    scene.log = std::make_unique<RunLog>(*scene.clock);
    scene.recorder = std::make_unique<RecordingPrompter>();
    scene.batch = std::make_unique<CommandBatch>([](RigKey) -> const RigRecord* { return nullptr; },
                                                 [](ConnectionId, const QByteArray&) { return false; },
                                                 *scene.log, *scene.recorder);
    CoinSwitchWindow::open(nullptr, {}, *scene.batch, *scene.recorder);
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<QWidget*>(u"按钮_一键切换币种"_s))
            windows.append(widget);
    for (QWidget* window : std::as_const(windows))
        scene.opened.append(window);
    return windows;
}

QList<QWidget*> about(Scene& scene)
{
    scene.profit = std::make_unique<Profit>();
    QWidget* window = AboutWindow::open(nullptr, scene.profit->settings);
    scene.opened.append(window);
    return {window};
}

} // namespace

Q_DECLARE_METATYPE(std::function<QList<QWidget*>(Scene&)>)

class TextRoomTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textsFit_data();
    void textsFit();
};

void TextRoomTest::initTestCase()
{
    QFont font(CjkFamily, 9);
    if (QFontInfo(font).family() != CjkFamily)
        QSKIP("the CJK font WenQuanYi Micro Hei is not installed (scripts/setup.sh installs "
              "fonts-wqy-microhei)");
    QApplication::setFont(font);
}

void TextRoomTest::textsFit_data()
{
    using Open = std::function<QList<QWidget*>(Scene&)>;
    QTest::addColumn<Open>("open");

    const auto notice = [](ReleaseSource::Program program) {
        return ReleaseNotice{program, u"4.6.12.10"_s, u"https://downloads.invalid/rigmonitor/latest"_s};
    };
    QTest::newRow("status bar: slogan with the chat group")
        << Open([](Scene& s) { return consoleWithNotice(s, std::nullopt); });
    QTest::newRow("status bar: the monitor's release notice")
        << Open([=](Scene& s) { return consoleWithNotice(s, notice(ReleaseSource::Program::Monitor)); });
    QTest::newRow("status bar: an agent's release notice")
        << Open([=](Scene& s) { return consoleWithNotice(s, notice(ReleaseSource::Program::EthEtc)); });
    QTest::newRow("理论收益: no connection")
        << Open([](Scene& s) { return priceYield(s, WebTexts::ErrorNoConnection); });
    QTest::newRow("理论收益: timeouts")
        << Open([](Scene& s) { return priceYield(s, WebTexts::ErrorTimeout); });
    QTest::newRow("coin switch window") << Open([](Scene& s) { return coinSwitch(s); });
    QTest::newRow("about window") << Open([](Scene& s) { return about(s); });
    QTest::newRow("message box: short text, long title") << Open(
        [](Scene& s) { return messageBox(s, CommandTexts::TitleGetConfig, CommandTexts::NothingTicked); });
    QTest::newRow("message box: short title and text")
        << Open([](Scene& s) { return messageBox(s, CommandTexts::TitleToTray, u"成功"_s); });
}

void TextRoomTest::textsFit()
{
    QFETCH(std::function<QList<QWidget*>(Scene&)>, open);

    Scene scene;
    const QList<QWidget*> windows = open(scene);
    QVERIFY(!windows.isEmpty());
    QStringList problems;
    for (QWidget* window : windows) {
        QVERIFY(window->isVisible());
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible())
                if (const QString why = clipped(label); !why.isEmpty())
                    problems << why;
        }
        if (const auto* box = qobject_cast<QMessageBox*>(window))
            if (const QString why = titleClipped(box); !why.isEmpty())
                problems << why;
    }
    for (const QPointer<QWidget>& window : std::as_const(scene.opened))
        delete window.data();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));
}

int main(int argc, char** argv)
{
    // The offscreen screen is 800 × 600 by default; give it the size of an
    // operator's monitor so the windows open at their designed size.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + RIGMON_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    TextRoomTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textroom.moc"
