// The profit calculator as the operator uses it: opened over a farm, fed by
// loopback stand-ins for bitfinex and the pool, driven through its controls.

#include "base/runlog.h"
#include "base/settingkeys.h"
#include "base/settings.h"
#include "profit/calculatortexts.h"
#include "profit/calculatorwindow.h"
#include "profit/coinlogo.h"
#include "profit/incomechart.h"
#include "profit/profitcontext.h"
#include "riglink/linkevent.h"
#include "riglink/rigregistry.h"
#include "support/loopbackhttpserver.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"
#include "support/testfiles.h"
#include "web/webclient.h"
#include "web/webtexts.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
namespace T = CalculatorTexts;

// Qt's object hooks (what object inspectors use): every QObject made and
// destroyed passes through them, so a test can count the ones left over.
Q_DECL_IMPORT extern quintptr qtHookData[];

namespace {

// The server finds its answers by these paths, so they must match what the window requests. Tests
// use them to replace one answer and leave the other three good.
const QByteArray ZecPath = "/v1/pubticker/ZECUSD";
const QByteArray EthPath = "/v1/pubticker/ETHUSD";
const QByteArray EtcPath = "/v1/pubticker/ETCUSD";
const QByteArray PoolPath = "/help";

// The help page with other figures before and between the yields.
const QByteArray PoolPage = u"<html><body><h2>理论收益</h2>"
                            "<strong>0.00000012 BTC 每 Thash/s</strong><br>"
                            "<strong>0.02 ZEC 每 Ksol/s</strong><br>"
                            "<strong>12.5 LTC 每 Ghash/s</strong><br>"
                            "<strong>0.004 ETH 每 Mhash/s</strong><br><strong>0.03 ETC 每 Mhash/s</strong>"
                            "</body></html>"_s.toUtf8();

// A program folder, the farm, the services and the window over them.
struct Calculator {
    Calculator()
    {
        QVERIFY(dir.isValid());
        QVERIFY(server.start());
        WebOptions options;
        options.timeoutMs = 4000; // the slow service's answer comes too late
        web.setOptions(options);
        // One server plays both services, told apart by path. Tests that need a service elsewhere
        // call this again before they open the window.
        pointServicesAt(server.url(), server.url());
        // The three tickers give the price as a string, as a number and beside another field, so
        // each good round covers all three forms.
        server.setAnswer(ZecPath, CannedAnswer::json(R"({"last_price":"300"})"));
        server.setAnswer(EthPath, CannedAnswer::json(R"({"last_price":250})"));
        server.setAnswer(EtcPath, CannedAnswer::json(R"({"mid":"9.9","last_price":"10.0"})"));
        server.setAnswer(PoolPath, CannedAnswer::text(PoolPage, 200, "text/html; charset=utf-8"));
    }
    // A window still open goes here, before the members it works with are destroyed. After a close
    // the pointer is already null and the delete does nothing.
    ~Calculator() { delete window.data(); }

    void pointServicesAt(const QString& bitfinex, const QString& pool)
    {
        QVERIFY(settings.setValue(SettingKeys::ProfitBitfinexAddress, bitfinex));
        QVERIFY(settings.setValue(SettingKeys::ProfitPoolAddress, pool));
    }

    // A rig online and reporting its hashrate.
    void addRig(const QString& coin, const QString& speed)
    {
        // Counted from 1, and used for the name, address and PC id, so each added rig is a
        // separate one to the registry.
        const ConnectionId connection = nextConnection++;
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        up.peerIp = u"10.0.0.%1"_s.arg(connection);
        LinkEvent status;
        status.kind = LinkEvent::Kind::Status;
        status.connection = connection;
        status.status.set(StatusField::Miner, u"rig%1"_s.arg(connection));
        status.status.set(StatusField::Coin, coin);
        status.status.set(StatusField::Speed, speed);
        status.status.set(StatusField::Pcid, u"pc-%1"_s.arg(connection));
        status.status.set(StatusField::Version, u"3.2.1");
        // The connection comes before its status in the batch, as it would on a live link.
        registry.applyBatch({up, status});
    }

    ProfitContext context() { return {settings, web, registry, log, prompter, dir.path()}; }

    // Opens the window and waits until its first figures are in.
    bool openAndWait()
    {
        // The window starts fetching as it opens, so a test sets its rigs, answers and addresses
        // before this call.
        window = CalculatorWindow::open(nullptr, context());
        return window && waitForFigures();
    }
    bool waitForFigures()
    {
        // Runs the event loop while it waits. The 10 seconds leave room for a service that uses up
        // its 4-second limit. The refresh button must be enabled again too, so the window has
        // dealt with the end of the round and not just the sources.
        return QTest::qWaitFor([this] { return !window->sources().isRunning(); }, 10000) &&
               button(u"按钮_刷新"_s)->isEnabled();
    }

    // Controls are looked up by type and object name, so renaming one in the window breaks the
    // tests here. A miss gives null, after a warning that says which name was sought.
    template <typename Control> Control* find(const QString& name) const
    {
        auto* control = window->findChild<Control*>(name);
        if (!control)
            qWarning("no control %s", qPrintable(name));
        return control;
    }
    QString text(const QString& label) const { return find<QLabel>(label)->text(); }
    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    QString status() const { return text(u"标签_数据状态"_s); }
    // The chart's first series holds one bar set per coin, labelled with the coin. The result is
    // null when no set has that label.
    QBarSet* barSet(const QString& coin) const
    {
        const auto* view = find<QChartView>(u"柱状图控件_收益对比"_s);
        const auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
        for (QBarSet* set : series->barSets())
            if (set->label() == coin)
                return set;
        return nullptr;
    }
    // Types key by key so that the box's validator sees each character, which setText() would
    // bypass. The old text is selected and erased first; typing an empty string therefore just
    // clears the box.
    void typeInto(const QString& name, const QString& typed)
    {
        QLineEdit* box = edit(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
    }
    void calculate() { QTest::mouseClick(button(u"按钮_计算"_s), Qt::LeftButton); }
    QStringList logTexts() const
    {
        QStringList texts;
        for (const RunLogEntry& entry : log.entries())
            texts << entry.text;
        return texts;
    }

    // The order matters: settings takes its paths from dir, and log, registry and web take the
    // clock, so both stand before them.
    QTemporaryDir dir;
    ManualClock clock;
    Settings settings{dir.filePath(u"config.ini"_s), dir.filePath(u"install.ini"_s)};
    RunLog log{clock};
    RigRegistry registry{clock};
    WebClient web{clock};
    RecordingPrompter prompter;
    LoopbackHttpServer server;
    // Becomes null when the window is deleted, which is how the tests notice that a closed window
    // is really gone.
    QPointer<CalculatorWindow> window;
    ConnectionId nextConnection = 1;
};

// A port on loopback where nothing listens.
QString deadAddress()
{
    // Listening without a port number lets the system choose a free one. Once the probe is closed,
    // a connection to that port is refused at once instead of running into the time limit. The
    // result is empty if the probe can't listen.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1"_s.arg(port);
}

// Positions in qtHookData of the two functions Qt calls when a QObject is made and destroyed.
constexpr int HookAddObject = 3;
constexpr int HookRemoveObject = 4;
// A global, because the hooks are plain function pointers and can't capture a counter from the
// test.
qsizetype liveObjects = 0;

} // namespace

class CalculatorWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensAsDesigned();
    void goodAnswers_data();
    void goodAnswers();
    void failedSources_data();
    void failedSources();
    void refreshFetchesAgain();
    void chooseModel_data();
    void chooseModel();
    void dataFile();
    void validators_data();
    void validators();
    void calculate_data();
    void calculate();
    void emptyFieldsNamed();
    void oneWindowEscCloses();
    void chartFreedWithItsView();
};

void CalculatorWindowTest::opensAsDesigned()
{
    Calculator calc;
    // Coin names are matched without regard to case or blanks: "zec " adds to ZEC, and 150000 +
    // 500.5 gives the 150500.5 expected below.
    calc.addRig(u"ZEC"_s, u"150000"_s);
    calc.addRig(u"zec "_s, u"500.5"_s);
    calc.addRig(u"ETH"_s, u"30"_s);
    // The pool answers late, so the window is seen while it waits.
    CannedAnswer late = CannedAnswer::text(PoolPage);
    // The round ends with its last answer, so 300 ms on one page keep the window in its waiting
    // state during the checks that follow.
    late.delayMs = 300;
    calc.server.setAnswer(PoolPath, late);
    calc.window = CalculatorWindow::open(nullptr, calc.context());
    QVERIFY(calc.window);

    QCOMPARE(calc.window->windowTitle(), T::WindowTitle);
    // Size and positions are compared to the pixel, so a change in the layout has to be made here
    // as well.
    QCOMPARE(calc.window->size(), QSize(844, 801));
    const Qt::WindowFlags flags = calc.window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(calc.find<QWidget>(u"分组框_ETH"_s)->geometry(), QRect(304, 16, 232, 112));
    QCOMPARE(calc.find<QLabel>(u"标签_ETC报价"_s)->pos(), QPoint(80, 18));
    QCOMPARE(calc.find<QWidget>(u"柱状图控件_收益对比"_s)->geometry(), QRect(24, 162, 792, 216));
    QCOMPARE(calc.find<QWidget>(u"选择夹_计算结果"_s)->geometry(), QRect(28, 581, 776, 180));
    QVERIFY(!calc.find<QLabel>(u"图片框_ZEC"_s)->pixmap().isNull());
    QVERIFY(calc.find<QLabel>(u"标签_ZEC报价"_s)->font().bold());

    // Before the figures: the designed texts, and the fetch under way.
    QCOMPARE(calc.text(u"标签_ZEC报价"_s), T::PriceBeforeData);
    // These starting texts are part of the design and differ from the served figures in value, and
    // for ZEC in unit: per Sol here, per KSol once the page is read.
    QCOMPARE(calc.text(u"标签_ZEC难度"_s), u"0.00009043 ZEC/Sol"_s);
    QCOMPARE(calc.text(u"标签_ETC难度"_s), u"0.03125771 ETC/MHash"_s);
    QCOMPARE(calc.button(u"按钮_刷新"_s)->text(), T::PleaseWait);
    QVERIFY(!calc.button(u"按钮_刷新"_s)->isEnabled());
    QVERIFY(calc.text(u"标签_数据更新时间"_s).isEmpty());

    // The current hashrates are the farm's, as the status bar shows them.
    QCOMPARE(calc.edit(u"编辑框_ZEC当前算力"_s)->text(), u"150500.5"_s);
    QCOMPARE(calc.edit(u"编辑框_ETH当前算力"_s)->text(), u"30"_s);
    // No rig mines ETC, and the box shows 0 instead of staying empty.
    QCOMPARE(calc.edit(u"编辑框_ETC当前算力"_s)->text(), u"0"_s);
    QCOMPARE(calc.text(u"标签_ZEC当前算力单位"_s), u"H/s"_s);

    auto* models = calc.find<QComboBox>(u"组合框_显卡"_s);
    QCOMPARE(models->count(), 9);
    QCOMPARE(models->currentText(), u"370 4G"_s);
    QVERIFY(!models->isEditable());
    QCOMPARE(calc.text(u"标签_算力版本说明"_s), u"2017-02-14 基于 Claymore's ZCash AMD GPU Miner v12.0"_s);

    QVERIFY(calc.waitForFigures());
    QCOMPARE(calc.button(u"按钮_刷新"_s)->text(), T::Refresh);
}

// Both rows give the ZEC price in a different JSON form and expect the same window.
void CalculatorWindowTest::goodAnswers_data()
{
    QTest::addColumn<QByteArray>("zecTicker");
    QTest::newRow("price as text") << QByteArray(R"({"last_price":"300"})");
    QTest::newRow("price as number") << QByteArray(R"({"last_price":300.0,"volume":"1"})");
}

void CalculatorWindowTest::goodAnswers()
{
    QFETCH(QByteArray, zecTicker);
    Calculator calc;
    calc.addRig(u"ZEC"_s, u"150000"_s);
    calc.addRig(u"ETH"_s, u"30"_s);
    calc.server.setAnswer(ZecPath, CannedAnswer::json(zecTicker));
    QVERIFY(calc.openAndWait());

    // Prices show two decimals and yields eight, whatever form the service sent: 10.0 becomes
    // 10.00 and 0.03 becomes 0.03000000.
    QCOMPARE(calc.text(u"标签_ZEC报价"_s), u"USDT 300.00"_s);
    QCOMPARE(calc.text(u"标签_ETH报价"_s), u"USDT 250.00"_s);
    QCOMPARE(calc.text(u"标签_ETC报价"_s), u"USDT 10.00"_s);
    QCOMPARE(calc.text(u"标签_ZEC难度"_s), u"0.02000000 ZEC/KSol"_s);
    QCOMPARE(calc.text(u"标签_ETH难度"_s), u"0.00400000 ETH/MHash"_s);
    QCOMPARE(calc.text(u"标签_ETC难度"_s), u"0.03000000 ETC/MHash"_s);
    // The time of the update can't be known in advance, so it is only checked to parse in the
    // window's format.
    QVERIFY(QDateTime::fromString(calc.text(u"标签_数据更新时间"_s), T::TimeFormat).isValid());
    // A round without failures leaves the status line empty and writes nothing to the run log.
    QCOMPARE(calc.status(), QString());
    QVERIFY(calc.logTexts().isEmpty());

    // 150000 H/s are 150 Ksol/s: 150 × 0.02 × 300 = 900 a day.
    QBarSet* zec = calc.barSet(u"ZEC"_s);
    QVERIFY(zec);
    // The three bars are one day, 7 days and 30 days: 900, 900 × 7 = 6300 and 900 × 30 = 27000.
    QCOMPARE(zec->at(0), 900.0);
    QCOMPARE(zec->at(1), 6300.0);
    QCOMPARE(zec->at(2), 27000.0);
    QCOMPARE(zec->color(), CoinLogo::colour(u"ZEC"_s));
    // 30 Mh/s × 0.004 × 250 = 30 a day; no ETC hashrate: nothing.
    QCOMPARE(calc.barSet(u"ETH"_s)->at(2), 900.0);
    // The ETC price and yield are in, but with no hashrate their product is zero.
    QCOMPARE(calc.barSet(u"ETC"_s)->at(0), 0.0);

    // A hashrate typed in moves the chart.
    calc.typeInto(u"编辑框_ETC当前算力"_s, u"100.5"_s);
    // 100.5 Mh/s × 0.03 × 10 = 30.15 a day, from the figures already fetched.
    QCOMPARE(calc.barSet(u"ETC"_s)->at(0), 30.15);

    // Sorted, because the arrival order isn't fixed. Each path appears once, so typing a hashrate
    // sent no further request.
    const QStringList paths = [&] {
        QStringList out;
        for (const RecordedRequest& r : calc.server.requests())
            out << QString::fromLatin1(r.target);
        out.sort();
        return out;
    }();
    QCOMPARE(paths, (QStringList{u"/help"_s, u"/v1/pubticker/ETCUSD"_s, u"/v1/pubticker/ETHUSD"_s,
                                 u"/v1/pubticker/ZECUSD"_s}));
}

// Each row breaks one source in one way. A ticker takes one price with it; the pool's page carries
// three yields, so losing it takes all three, while a changed ETH line takes just that one.
void CalculatorWindowTest::failedSources_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("missing"); // labels that show "-"
    QTest::addColumn<QStringList>("named");   // what the status line says

    const QStringList zecPrice{u"标签_ZEC报价"_s};
    const QStringList yields{u"标签_ZEC难度"_s, u"标签_ETH难度"_s, u"标签_ETC难度"_s};
    QTest::newRow("error object") << ZecPath << u"error object"_s << zecPrice
                                  << QStringList{u"bitfinex ZECUSD"_s, u"Unknown symbol"_s};
    QTest::newRow("html") << EthPath << u"html"_s << QStringList{u"标签_ETH报价"_s}
                          << QStringList{u"bitfinex ETHUSD"_s, T::NotJson};
    QTest::newRow("NaN") << EtcPath << u"nan"_s << QStringList{u"标签_ETC报价"_s}
                         << QStringList{u"bitfinex ETCUSD"_s, T::NotJson};
    QTest::newRow("empty object") << ZecPath << u"empty"_s << zecPrice << QStringList{T::NoLastPrice};
    QTest::newRow("slow page") << PoolPath << u"slow"_s << yields
                               << QStringList{T::ServicePool, WebTexts::ErrorTimeout};
    QTest::newRow("dead port") << PoolPath << u"dead"_s << yields
                               << QStringList{T::ServicePool, WebTexts::ErrorNoConnection};
    QTest::newRow("server error") << PoolPath << u"503"_s << yields
                                  << QStringList{T::ServicePool, WebTexts::ErrorStatus, u"503"_s};
    QTest::newRow("page changed") << PoolPath << u"changed"_s << QStringList{u"标签_ETH难度"_s}
                                  << QStringList{T::NoYieldOnPage.arg(u"ETH"_s)};
}

void CalculatorWindowTest::failedSources()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, how);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, named);

    // All three coins have a hashrate, so a bar of zero further down can come from a missing
    // figure alone.
    Calculator calc;
    calc.addRig(u"ZEC"_s, u"150000"_s);
    calc.addRig(u"ETH"_s, u"30"_s);
    calc.addRig(u"ETC"_s, u"100"_s);
    if (how == u"error object") {
        calc.server.setAnswer(path, CannedAnswer::json(R"({"message":"Unknown symbol"})"));
    } else if (how == u"html") {
        calc.server.setAnswer(path,
                              CannedAnswer::text("<html><body>Cloudflare</body></html>", 200, "text/html"));
    } else if (how == u"nan") {
        calc.server.setAnswer(path, CannedAnswer::json("NaN"));
    } else if (how == u"empty") {
        calc.server.setAnswer(path, CannedAnswer::json("{}"));
    } else if (how == u"slow") {
        CannedAnswer slow = CannedAnswer::text(PoolPage);
        // Longer than the client's 4 seconds, so the request times out although the server would
        // answer in the end.
        slow.delayMs = 10000;
        calc.server.setAnswer(path, slow);
    } else if (how == u"dead") {
        // Just the pool's address moves to the dead port; bitfinex stays on the server and must
        // still deliver its prices.
        const QString dead = deadAddress();
        QVERIFY(!dead.isEmpty());
        calc.pointServicesAt(calc.server.url(), dead);
    } else if (how == u"503") {
        calc.server.setAnswer(path, CannedAnswer::text("<html>Service Unavailable</html>", 503, "text/html"));
    } else if (how == u"changed") {
        QByteArray page = PoolPage;
        // Changes the unit behind the ETH figure and leaves the rest of the page as it was; the
        // number is still there, but no longer in the form the reader looks for.
        page.replace("ETH 每 Mhash/s", "ETH per MH/s");
        calc.server.setAnswer(path, CannedAnswer::text(page));
    }
    QVERIFY(calc.openAndWait());

    const QStringList all{u"标签_ZEC报价"_s, u"标签_ETH报价"_s, u"标签_ETC报价"_s,
                          u"标签_ZEC难度"_s, u"标签_ETH难度"_s, u"标签_ETC难度"_s};
    // Failed labels show the dash. The others must show neither the dash nor the design's starting
    // figure, which would mean that nothing had been put in its place.
    for (const QString& label : all) {
        if (missing.contains(label))
            QCOMPARE(calc.text(label), T::NoFigure);
        else
            QVERIFY2(calc.text(label) != T::NoFigure && !calc.text(label).contains(u"0.00009043"_s),
                     qPrintable(label + u' ' + calc.text(label)));
    }
    const QString status = calc.status();
    for (const QString& fragment : named)
        QVERIFY2(status.contains(fragment), qPrintable(status));
    // The run log says it too; the rest of the window works.
    QVERIFY(!calc.logTexts().isEmpty());
    QVERIFY(calc.logTexts().first().contains(named.first()));
    // The time is set even when a source failed, since the other sources did bring new figures.
    QVERIFY(!calc.text(u"标签_数据更新时间"_s).isEmpty());

    // A coin without its figures shows no bars and no "$0" in the chart;
    // the others do.
    for (const QString& coin : {u"ZEC"_s, u"ETH"_s, u"ETC"_s}) {
        // Income is yield times price, so a coin drops out when either of the two is missing.
        const bool gone =
            missing.contains(u"标签_%1报价"_s.arg(coin)) || missing.contains(u"标签_%1难度"_s.arg(coin));
        QBarSet* set = calc.barSet(coin);
        QCOMPARE(set->at(0) == 0.0, gone);
        // The bar set stays in the chart at zero, and its label is made fully transparent to hide
        // the figure.
        QCOMPARE(set->labelColor().alpha() == 0, gone);
    }
}

void CalculatorWindowTest::refreshFetchesAgain()
{
    Calculator calc;
    QVERIFY(calc.openAndWait());
    QCOMPARE(calc.text(u"标签_ETH报价"_s), u"USDT 250.00"_s);

    // Now the ETH ticker is slow and then says something else.
    CannedAnswer later = CannedAnswer::json(R"({"last_price":"260.5"})");
    // The delay holds the round open long enough to see the button disabled.
    later.delayMs = 300;
    calc.server.setAnswer(EthPath, later);
    QPushButton* refresh = calc.button(u"按钮_刷新"_s);
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Checked right after the click, with no waiting: the button must change within the click
    // itself, so that a second click can't start another round.
    QCOMPARE(refresh->text(), T::PleaseWait);
    QVERIFY(!refresh->isEnabled());
    QVERIFY(calc.waitForFigures());
    QCOMPARE(refresh->text(), T::Refresh);
    QCOMPARE(calc.text(u"标签_ETH报价"_s), u"USDT 260.50"_s);
    // Four requests at opening and four for the refresh. All sources are fetched again, not just
    // the one that changed.
    QCOMPARE(calc.server.requests().size(), 8);
}

void CalculatorWindowTest::chooseModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("figures"); // ETC, ETH, ZEC hashrate; ETC, ETH, ZEC power; cost
    QTest::addColumn<QString>("cards");
    QTest::addColumn<QString>("bios");

    // This model has no BIOS note, so its label must be empty after a model that has one.
    QTest::newRow("370 4G") << u"370 4G"_s << QStringList{u"68"_s,  u"68"_s,  u"1087"_s, u"820"_s,
                                                          u"820"_s, u"850"_s, u"752"_s}
                            << u"6卡"_s << QString();
    QTest::newRow("Nano") << u"Nano"_s << QStringList{u"107"_s, u"107"_s, u"1742"_s, u"815"_s,
                                                      u"815"_s, u"821"_s, u"1428"_s}
                          << u"4卡"_s << u"ZEC，BIOS参数：主频980, 显存500, 电压1.13v"_s;
    // The note is compared exactly, including the blank behind its colon, which the Nano's note
    // doesn't have.
    QTest::newRow("FuryX") << u"FuryX"_s << QStringList{u"120"_s, u"120"_s, u"1859"_s, u"800"_s,
                                                        u"800"_s, u"905"_s, u"1830"_s}
                           << u"4卡"_s << u"ZEC，BIOS参数： 主频1050, 显存500, 电压1.12v"_s;
}

void CalculatorWindowTest::chooseModel()
{
    QFETCH(QString, model);
    QFETCH(QStringList, figures);
    QFETCH(QString, cards);
    QFETCH(QString, bios);

    Calculator calc;
    QVERIFY(calc.openAndWait());
    auto* models = calc.find<QComboBox>(u"组合框_显卡"_s);
    // From another model, so that the choice is a change.
    models->setCurrentText(model == u"Nano" ? u"GTX1070"_s : u"Nano"_s);
    models->setCurrentText(model);

    // In the same order as the row's figures; the loop pairs them by index.
    const QStringList boxes{u"编辑框_ETC算力"_s, u"编辑框_ETH算力"_s, u"编辑框_ZEC算力"_s,
                            u"编辑框_ETC功耗"_s, u"编辑框_ETH功耗"_s, u"编辑框_ZEC功耗"_s,
                            u"编辑框_整机成本"_s};
    for (qsizetype i = 0; i < boxes.size(); ++i)
        QCOMPARE(calc.edit(boxes[i])->text(), figures[i]);
    QCOMPARE(calc.find<QComboBox>(u"组合框_卡数"_s)->currentText(), cards);
    QCOMPARE(calc.text(u"标签_BIOS说明"_s), bios);
    // Compares just the red part of the text colour, 0xd0 or 208.
    QCOMPARE(calc.find<QLabel>(u"标签_BIOS说明"_s)->palette().color(QPalette::WindowText).red(), 0xd0);
}

void CalculatorWindowTest::dataFile()
{
    Calculator calc;
    // The folder is the one given in the context, where the window keeps its table of cards.
    const QString path = calc.dir.filePath(u"显卡数据.inf"_s);
    // The first opening writes the file.
    QVERIFY(calc.openAndWait());
    // The exact size pins the content of the file as first written; a change to the built-in table
    // changes this number.
    QCOMPARE(readBytes(path).size(), 1458);
    QVERIFY(calc.prompter.messages().isEmpty());
    calc.window->close();
    // Closing deletes the window a little later, through the event loop. The second opening must
    // be a new window that reads the file again.
    QTRY_VERIFY(!calc.window);

    // The operator edits it: one figure well, one badly.
    QByteArray bytes = readBytes(path);
    // A comment line inside a section must not disturb the keys after it.
    bytes.replace("[370]\r\nETC", "[370]\r\n; ours\r\nETC");
    // The keys are given as raw bytes because the file isn't UTF-8; the source text of the key
    // wouldn't match. The cost goes from 752 to 700, which the window must take over.
    bytes.replace("\xD5\xFB\xBB\xFA\xB3\xC9\xB1\xBE=752", "\xD5\xFB\xBB\xFA\xB3\xC9\xB1\xBE=700"); // 整机成本
    // A letter o in place of the zero makes the figure unreadable. The box then shows 1087, the
    // built-in figure, while the good edit in the same section still counts.
    bytes.replace("ZEC\xCB\xE3\xC1\xA6=1087", "ZEC\xCB\xE3\xC1\xA6=1o87"); // ZEC算力
    QVERIFY(writeBytes(path, bytes));
    QVERIFY(calc.openAndWait());
    QCOMPARE(calc.edit(u"编辑框_整机成本"_s)->text(), u"700"_s);
    QCOMPARE(calc.edit(u"编辑框_ZEC算力"_s)->text(), u"1087"_s);
    // One message for the bad figure, which names its key; the log also quotes the text that
    // couldn't be read.
    QCOMPARE(calc.prompter.messages().size(), 1);
    QCOMPARE(calc.prompter.messages().first().title, u"显卡数据"_s);
    QVERIFY(calc.prompter.messages().first().text.contains(u"ZEC算力"_s));
    QVERIFY(calc.logTexts().join(u'\n').contains(u"1o87"_s));
    // Reported, not replaced.
    QCOMPARE(readBytes(path), bytes);
}

void CalculatorWindowTest::validators_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // Boxes for whole numbers drop the letter, the point and the minus one by one and keep the
    // digits: 12a.5-3 becomes 1253.
    for (const QString& whole : {u"编辑框_整机成本"_s, u"编辑框_ZEC功耗"_s, u"编辑框_ETC算力"_s})
        QTest::newRow(qPrintable(whole)) << whole << u"12a.5-3"_s << u"1253"_s;
    // Boxes for decimals take one point: in 0.5a5.1 the letter and the second point are dropped,
    // which leaves 0.551.
    for (const QString& decimal : {u"编辑框_电费价格"_s, u"编辑框_ETH当前算力"_s})
        QTest::newRow(qPrintable(decimal)) << decimal << u"0.5a5.1"_s << u"0.551"_s;
}

void CalculatorWindowTest::validators()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Calculator calc;
    QVERIFY(calc.openAndWait());
    calc.typeInto(box, typed);
    QCOMPARE(calc.edit(box)->text(), shown);
}

// The power cost behind the comment's figures: ZEC's 850 W are 0.85 × 24 × 0.1 = 2.04 a day, the
// others' 820 W are 1.968.
void CalculatorWindowTest::calculate_data()
{
    QTest::addColumn<QString>("electricity");
    QTest::addColumn<bool>("zecPriceFails");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("paybacks");

    // Model 370 4G: ZEC 1087 Sol/s × 0.02 per Ksol/s × 300 = 6.52; ETH 68 ×
    // 0.004 × 250 = 68; ETC 68 × 0.03 × 10 = 20.40. At 0.1 a kW·h: 752 ÷
    // (6.522 − 2.04), 752 ÷ (68 − 1.968), 752 ÷ (20.4 − 1.968).
    QTest::newRow("figures in") << u"0.1"_s << false
                                << QStringList{u"ZEC: USDT 6.52"_s, u"ETH: USDT 68.00"_s,
                                               u"ETC: USDT 20.40"_s}
                                << QStringList{u"ZEC: 167.8 天"_s, u"ETH: 11.4 天"_s, u"ETC: 40.8 天"_s};
    // At 5 a kW·h, ZEC's power costs 0.85 × 24 × 5 = 102 a day and the others' 98.4, above even
    // ETH's output of 68, so no coin pays back.
    QTest::newRow("power dearer than the output")
        << u"5"_s << false << QStringList{u"ZEC: USDT 6.52"_s, u"ETH: USDT 68.00"_s, u"ETC: USDT 20.40"_s}
        << QStringList{u"ZEC: 无法回本"_s, u"ETH: 无法回本"_s, u"ETC: 无法回本"_s};
    QTest::newRow("ZEC price missing")
        << u"0.1"_s << true << QStringList{u"ZEC: USDT -"_s, u"ETH: USDT 68.00"_s, u"ETC: USDT 20.40"_s}
        << QStringList{u"ZEC: -"_s, u"ETH: 11.4 天"_s, u"ETC: 40.8 天"_s};
}

void CalculatorWindowTest::calculate()
{
    QFETCH(QString, electricity);
    QFETCH(bool, zecPriceFails);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, paybacks);

    Calculator calc;
    if (zecPriceFails)
        calc.server.setAnswer(ZecPath, CannedAnswer::json(R"({"message":"Unknown symbol"})"));
    QVERIFY(calc.openAndWait());
    // The model's figures are filled in when the window opens; the electricity price starts empty
    // and has to be typed.
    calc.typeInto(u"编辑框_电费价格"_s, electricity);
    calc.calculate();

    const QStringList coins{u"ZEC"_s, u"ETH"_s, u"ETC"_s};
    QList<QLabel*> outputBars;
    QList<QLabel*> paybackBars;
    for (qsizetype i = 0; i < coins.size(); ++i) {
        outputBars << calc.find<QLabel>(u"标签_%1日产出图"_s.arg(coins[i]));
        paybackBars << calc.find<QLabel>(u"标签_%1回本周期图"_s.arg(coins[i]));
        QCOMPARE(outputBars[i]->text(), outputs[i]);
        QCOMPARE(paybackBars[i]->text(), paybacks[i]);
        // Each bar is tied to its coin by the colour in its style sheet, the same colour the chart
        // uses.
        QVERIFY(outputBars[i]->styleSheet().contains(CoinLogo::colour(coins[i]).name()));
        // Every bar holds its whole text, within the 720 pixels.
        for (QLabel* bar : {outputBars[i], paybackBars[i]}) {
            QVERIFY(bar->width() <= 720);
            // A small output such as 6.52 beside 68 would make a bar too short for its text, so
            // the width has a lower bound as well.
            QVERIFY(bar->width() >= bar->fontMetrics().horizontalAdvance(bar->text()));
        }
    }
    QCOMPARE(calc.find<QTabWidget>(u"选择夹_计算结果"_s)->tabText(1), T::PaybackPage);
    // The largest output has the longest bar; a rig that never pays back the whole length.
    QCOMPARE(outputBars[1]->width(), 720);
    QVERIFY(outputBars[2]->width() < outputBars[1]->width());
    for (qsizetype i = 0; i < coins.size(); ++i) {
        if (paybacks[i].endsWith(T::NoPayback))
            QCOMPARE(paybackBars[i]->width(), 720);
    }
    if (zecPriceFails)
        QVERIFY2(calc.status().contains(T::CannotCompute.arg(u"ZEC"_s, T::MissingPrice)),
                 qPrintable(calc.status()));
    else
        QVERIFY(calc.prompter.messages().isEmpty());
}

void CalculatorWindowTest::emptyFieldsNamed()
{
    Calculator calc;
    QVERIFY(calc.openAndWait());
    // Clears one of the boxes the model filled. The electricity price is also empty, so two fields
    // are missing and one message must name both.
    calc.typeInto(u"编辑框_ETH算力"_s, QString());
    calc.calculate();
    QCOMPARE(calc.prompter.messages().size(), 1);
    QCOMPARE(calc.prompter.messages().first().title, T::FieldsIncompleteTitle);
    const QString text = calc.prompter.messages().first().text;
    QVERIFY2(text.contains(T::ElectricityPriceField) && text.contains(T::EthRigHashrate), qPrintable(text));
    // ZEC's hashrate came from the chosen model, so it must not be listed. With fields missing
    // nothing is computed, and the result bars stay hidden.
    QVERIFY(!text.contains(T::ZecRigHashrate));
    QVERIFY(calc.find<QLabel>(u"标签_ETH日产出图"_s)->isHidden());
}

void CalculatorWindowTest::oneWindowEscCloses()
{
    Calculator calc;
    QVERIFY(calc.openAndWait());
    // One round of four requests for one opening.
    QCOMPARE(calc.server.requests().size(), 4);
    QTest::keyClick(calc.window, Qt::Key_Escape);
    QTRY_VERIFY(!calc.window);
    // A window closed in the middle of a fetch drops its requests.
    CannedAnswer slow = CannedAnswer::json(R"({"last_price":"1"})");
    // Keeps the ZEC request open, so that the close below falls in the middle of the round.
    slow.delayMs = 500;
    calc.server.setAnswer(ZecPath, slow);
    calc.window = CalculatorWindow::open(nullptr, calc.context());
    QVERIFY(calc.window->sources().isRunning());
    calc.window->close();
    QTRY_VERIFY(!calc.window);
    // The web client belongs to the fixture and outlives the window, so its open requests can
    // still be counted after the window is gone.
    QTRY_COMPARE(calc.web.pendingCount(), 0);
}

void CalculatorWindowTest::chartFreedWithItsView()
{
    // Each 收益计算器 window makes a chart view; everything it makes goes
    // with it (a chart handed over and never freed was ~30 KB per window).
    const quintptr savedAdd = qtHookData[HookAddObject];
    const quintptr savedRemove = qtHookData[HookRemoveObject];
    // A failed check returns early from the test. The guard puts the old hooks back on that path
    // too; otherwise later tests would go on counting objects.
    const auto restore = qScopeGuard([&] {
        qtHookData[HookAddObject] = savedAdd;
        qtHookData[HookRemoveObject] = savedRemove;
    });
    using Hook = void (*)(QObject*);
    // Qt makes what all charts share (themes, caches) with the first one: made and gone before counting.
    delete new IncomeChart;
    // Objects given to deleteLater() wait for an event loop, and none runs here. Sending their
    // delete events clears them before the count starts from zero.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    liveObjects = 0;
    // A lambda without captures converts to a plain function pointer, which the hook table stores
    // as an integer.
    qtHookData[HookAddObject] =
        reinterpret_cast<quintptr>(static_cast<Hook>([](QObject*) { ++liveObjects; }));
    qtHookData[HookRemoveObject] =
        reinterpret_cast<quintptr>(static_cast<Hook>([](QObject*) { --liveObjects; }));
    {
        IncomeChart chart;
        chart.resize(600, 200);
        // The third coin has no income, so the chart is also built for a missing figure.
        chart.setDailyIncomes({1.5, 2.0, std::nullopt});
        // Proves that the hooks are called. Without it, a count that stays at zero would pass the
        // last check and show nothing.
        QVERIFY(liveObjects > 0);
    }
    // Whatever the chart left to deleteLater() is deleted now; what still counts after that has
    // outlived its view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(liveObjects, qsizetype(0));
}

// Supplies its own main() with the application object that widgets need. The moc file is included
// below because the test class is declared in this source and not in a header.
QTEST_MAIN(CalculatorWindowTest)
#include "tst_calculatorwindow.moc"
