// 算力收益计算: the entries, the calculator's request and answer and the
// table's figures as plain functions, and the window driven through its
// controls, offscreen, against loopback services.

#include "loopbackmarkets.h"
#include "profit/comparison.h"
#include "profit/comparisonround.h"
#include "profit/comparisontexts.h"
#include "profit/comparisonwindow.h"
#include "profit/marketsources.h"
#include "profit/sourcetexts.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

using namespace Qt::StringLiterals;
namespace T = ComparisonTexts;
using Kind = Comparison::Payback::Kind;

// Test data tables keep their cells as QVariants, so a type of the program's own has to be known
// to Qt's meta-type system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(CannedAnswer)
Q_DECLARE_METATYPE(Kind)

namespace {

// The end of a refusal text as calculation_data() expects it: the host of answerOf()'s URL in
// full-width brackets, without the port.
const QString Host = u"（127.0.0.1）"_s;
// A path without its query. The window's requests add hashrate, power and the rest, yet an answer
// set under this path still serves them.
const QByteArray EthPath = "/coins/151.json";
const QByteArray XmrPath = "/coins/101.json";
// 0.0123 ETH a day, $5 before electricity. The calculator was given the
// electricity price in yuan, so its cost is in yuan too (￥7.68 = $1.20 at
// 6.4), and its profit mixes the two: the window takes $5 - $1.20 = $3.80.
const QByteArray EthAnswer =
    R"({"id":151,"name":"Ethereum","tag":"ETH","algorithm":"Ethash","estimated_rewards":"0.0123",)"
    R"("btc_revenue":"0.00050000","revenue":"$5.00","cost":"$7.68","profit":"-$2.68","status":"Active"})";
// A loss: $0.84 before electricity, ￥7.68 ($1.20) of it.
const QByteArray XmrAnswer =
    R"({"id":101,"tag":"XMR","estimated_rewards":0.004,"revenue":0.84,"cost":"$7.68",)"
    R"("profit":"-$6.84"})";

// Builds an answer as if the web layer had delivered it, so that the reader can be tested without
// a server. A status of 400 or more also sets the error, e.g. 404 gives ErrorStatus and 200 gives
// None. The host of the fixed URL is what Host repeats.
WebAnswer answerOf(const QByteArray& body, int status = 200)
{
    WebAnswer answer;
    answer.status = status;
    answer.error = status >= 400 ? WebError::ErrorStatus : WebError::None;
    answer.body = body;
    answer.url = QUrl(u"http://127.0.0.1:8080/coins/151.json"_s);
    return answer;
}

// The window over the loopback services.
struct OpenWindow {
    // The window works on the context of the given markets, so a test declares LoopbackMarkets
    // first: locals are destroyed in reverse order and the window then goes before its services.
    explicit OpenWindow(LoopbackMarkets& markets) : window(ComparisonWindow::open(nullptr, markets.context()))
    {}
    // The QPointer turns null when the window has been destroyed already, as after Escape in
    // windowShape(), and deleting null does nothing.
    ~OpenWindow() { delete window.data(); }

    // Looks a control up by object name and type. findChild searches the whole tree, so boxes
    // inside the two coin groups are found from the window too. A wrong name or type gives null,
    // and the warning says which name it was.
    template <typename Control> Control* find(const QString& name) const
    {
        auto* control = window->findChild<Control*>(name);
        if (!control)
            qWarning("no control %s", qPrintable(name));
        return control;
    }
    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    QComboBox* combo(const QString& name) const { return find<QComboBox>(name); }
    QPushButton* calculate() const { return find<QPushButton>(u"按钮_计算"_s); }
    QString status() const { return find<QLabel>(u"标签_计算状态"_s)->text(); }
    // The tests read the model behind the view, so they check the texts themselves, whatever is
    // scrolled into sight.
    QAbstractItemModel* table() const { return find<QTableView>(u"高级表格_对比结果"_s)->model(); }
    // Rows as the design numbers them from 1; column 3 is coin ①, 4 coin ②.
    QString cell(int row, int column) const { return table()->index(row - 1, column - 1).data().toString(); }
    // The 14 figures of one column, without the heading in row 1. Entry 0 is row 2, so entry i
    // stands for row i + 2; expected columns such as EthColumn use the same order.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 2; row <= 15; ++row)
            texts << cell(row, column);
        return texts;
    }

    // Fills one coin's group. The side, 主 or 副, is spliced into the object names, e.g. 主 gives
    // 组合框_主币种 and 编辑框_主算力. Group 副 must be enabled first, so tick 对比 before filling it.
    void fill(const QString& side, const QString& coin, const QString& hashrate, const QString& fee,
              const QString& power)
    {
        combo(u"组合框_"_s + side + u"币种"_s)->setCurrentText(coin);
        type(u"编辑框_"_s + side + u"算力"_s, hashrate);
        // The fee boxes do not follow the naming pattern: coin ①'s has no 主 in its name, so both
        // names are spelled out.
        type(side == u"主" ? u"编辑框_矿池费率"_s : u"编辑框_副矿池费率"_s, fee);
        type(u"编辑框_"_s + side + u"能耗"_s, power);
    }
    // Replaces a box's text by key presses, as a user would. setText() would pass by the input
    // check that wrongEntries() relies on. With an empty text the box is left empty.
    void type(const QString& box, const QString& text) const
    {
        QLineEdit* edit = this->edit(box);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Clicks 计算 and lets the event loop run until the round has ended; false means it was still
    // running after 20 seconds. If the entries are refused no round starts, and this returns true
    // at once, so a caller must check the results as well.
    bool run()
    {
        QTest::mouseClick(calculate(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !window->round().isRunning(); }, 20000);
    }

    QPointer<ComparisonWindow> window;
};

// ETH 100 Mh/s, 1 %, 500 W; the hardware cost ￥6400 and 0.64 ￥/kWh are
// $1000 and $0.1 at 6.4 yuan a dollar.
void fillEth(OpenWindow& open)
{
    // Typed in yuan as the window asks for them; the conversion to dollars is the window's work
    // and shows only in the results.
    open.fill(u"主"_s, u"ETH"_s, u"100"_s, u"1"_s, u"500"_s);
    open.type(u"编辑框_硬件成本"_s, u"6400"_s);
    open.type(u"编辑框_电费"_s, u"0.64"_s);
}

const QStringList EthColumn{u"0.0123"_s,
                            u"0.0861"_s,
                            u"0.369"_s,
                            u"$5.00（￥32.00）"_s,
                            u"$35.00（￥224.00）"_s,
                            u"$150.00（￥960.00）"_s,
                            u"$1.20（￥7.68）"_s,
                            u"$8.40（￥53.76）"_s,
                            u"$36.00（￥230.40）"_s,
                            u"$3.80（￥24.32）"_s,
                            u"$26.60（￥170.24）"_s,
                            u"$114.00（￥729.60）"_s,
                            u"263.2"_s,
                            u"200"_s};

} // namespace

// Qt Test runs each private slot as a test, once for each row of the _data slot of the same name
// where there is one. The slots down to columns() need no window or server; the later ones each
// build their own services and window, so no state passes from one test to the next.
class ComparisonTest : public QObject {
    Q_OBJECT
private slots:
    void requestPath_data();
    void requestPath();
    void entries_data();
    void entries();
    void payback_data();
    void payback();
    void calculation_data();
    void calculation();
    void columns();

    void windowShape();
    void unitFollowsCoin_data();
    void unitFollowsCoin();
    void wrongEntries_data();
    void wrongEntries();
    void oneCoin();
    void twoCoins();
    void failures_data();
    void failures();
    void silentServicesCostOneTimeLimit();
    void staleColumns();
};

// Each row pins the whole request text, the order of the parameters included. The hcost parameter
// stays 0.0 in all rows: the hardware cost is not sent, as the payback time is worked out by the
// program itself.
void ComparisonTest::requestPath_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<double>("hashrate");
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("power");
    QTest::addColumn<double>("electricity");
    QTest::addColumn<QString>("path");
    QTest::newRow("ETH")
        << u"ETH"_s << 100.0 << 1.0 << 500.0 << 0.1
        << u"/coins/151.json?utf8=%E2%9C%93&hr=100&p=500&fee=1&cost=0.1&hcost=0.0&commit=Calculate"_s;
    QTest::newRow("DCR")
        << u"DCR"_s << 2500.0 << 0.0 << 0.0 << 0.0
        << u"/coins/152.json?utf8=%E2%9C%93&hr=2500&p=0&fee=0&cost=0&hcost=0.0&commit=Calculate"_s;
    // Numbers go out with a decimal point and no padding, so 1200.5 stays 1200.5 and 0.014493
    // keeps its six decimals.
    QTest::newRow("XMR, decimals") << u"XMR"_s << 1200.5 << 0.25 << 150.0 << 0.014493
                                   << u"/coins/101.json?utf8=%E2%9C%93&hr=1200.5&p=150&fee=0.25&cost=0.014493"
                                      "&hcost=0.0&commit=Calculate"_s;
    // Very large and very small numbers must be written out, never as 1.2e+10. The row also shows
    // the limit of six decimals: a fee of 0.000001 survives, while a power of 1e-7 becomes 0.
    QTest::newRow("no exponent") << u"PASC"_s << 12345678901.0 << 0.000001 << 1e-7 << 0.0
                                 << u"/coins/172.json?utf8=%E2%9C%93&hr=12345678901&p=0&fee=0.000001&cost=0"
                                    "&hcost=0.0&commit=Calculate"_s;
}

void ComparisonTest::requestPath()
{
    QFETCH(QString, coin);
    QFETCH(double, hashrate);
    QFETCH(double, fee);
    QFETCH(double, power);
    QFETCH(double, electricity);
    QFETCH(QString, path);
    // The coin's fields are given as hashrate, fee, power, whereas the query puts power (p) before
    // fee; the rows use different values for the two, so a swap would show.
    QCOMPARE(Comparison::requestPath({coin, hashrate, fee, power}, electricity), path);
}

void ComparisonTest::entries_data()
{
    QTest::addColumn<QStringList>("first");  // hashrate, fee, power
    QTest::addColumn<QStringList>("second"); // empty: not compared
    QTest::addColumn<QString>("hardware");
    QTest::addColumn<QString>("electricity");
    QTest::addColumn<QString>("wrong"); // empty: a plan

    const QStringList good{u"100"_s, u"1"_s, u"500"_s};
    QTest::newRow("one coin") << good << QStringList() << u"6400"_s << u"0.64"_s << QString();
    QTest::newRow("two coins, zero costs")
        << good << QStringList{u"1200.5"_s, u"0.0"_s, u"0"_s} << u"0.0"_s << u"0"_s << QString();
    // 0.0 is a valid number but not a usable hashrate, so it gets another message than an empty
    // box does.
    QTest::newRow("the starting hashrate") << QStringList{u"0.0"_s, u"1"_s, u"500"_s} << QStringList()
                                           << u"0"_s << u"0"_s << u"币种①的算力须大于0。"_s;
    QTest::newRow("empty hashrate") << QStringList{QString(), u"1"_s, u"500"_s} << QStringList() << u"0"_s
                                    << u"0"_s << u"币种①的算力不是有效的数字，请重新填写。"_s;
    // A lone point is text that can be reached while typing a decimal, yet it is no number; the
    // check has to catch it.
    QTest::newRow("a lone point") << QStringList{u"100"_s, u"."_s, u"500"_s} << QStringList() << u"0"_s
                                  << u"0"_s << u"币种①的矿池费率不是有效的数字，请重新填写。"_s;
    // The upper limit is exclusive: a fee of exactly 100 is refused.
    QTest::newRow("a fee of 100 %") << QStringList{u"100"_s, u"100"_s, u"500"_s} << QStringList() << u"0"_s
                                    << u"0"_s << u"币种①的矿池费率须小于100%。"_s;
    // Coin ② is checked by the same rules, and the message names the coin at fault as well as the
    // box.
    QTest::newRow("coin ②'s power") << good << QStringList{u"1"_s, u"1"_s, QString()} << u"0"_s << u"0"_s
                                    << u"币种②的功耗不是有效的数字，请重新填写。"_s;
    QTest::newRow("hardware cost") << good << QStringList() << QString() << u"0"_s
                                   << u"硬件成本不是有效的数字，请重新填写。"_s;
    QTest::newRow("electricity with a sign")
        << good << QStringList() << u"0"_s << u"-0.5"_s << u"电费不是有效的数字，请重新填写。"_s;
}

// Runs the check on the raw texts of the boxes. Coin ② is passed only if the row has entries for
// it, just as std::nullopt stands for a comparison that is not wanted.
void ComparisonTest::entries()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, hardware);
    QFETCH(QString, electricity);
    QFETCH(QString, wrong);

    Comparison::Entries filled{{u"ETH"_s, first[0], first[1], first[2]}, std::nullopt, hardware, electricity};
    if (!second.isEmpty())
        filled.second = Comparison::CoinEntries{u"XMR"_s, second[0], second[1], second[2]};
    const Comparison::Checked checked = Comparison::check(filled);
    QCOMPARE(checked.wrong, wrong);
    // Either there is a plan or there is a message, never both and never neither.
    QCOMPARE(checked.plan.has_value(), wrong.isEmpty());
    if (checked.plan) {
        QCOMPARE(checked.plan->coins.size(), second.isEmpty() ? 1 : 2);
        QCOMPARE(checked.plan->coins[0].hashrate, first[0].toDouble());
        // The plan keeps the hardware cost in yuan as it was typed, because no exchange rate is
        // known at this point.
        QCOMPARE(checked.plan->hardwareCny, hardware.toDouble());
    }
}

// A QVariant cell holds no optional here, so each figure comes with a flag telling whether it is
// there at all. Days carries a count; the rows with Never and Missing expect 0 days.
void ComparisonTest::payback_data()
{
    QTest::addColumn<bool>("hasHardware");
    QTest::addColumn<double>("hardware");
    QTest::addColumn<bool>("hasPerDay");
    QTest::addColumn<double>("perDay");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("days");
    QTest::newRow("earning") << true << 1000.0 << true << 5.0 << Kind::Days << 200.0;
    // A loss and a profit of exactly zero both mean Never, so no negative or infinite number of
    // days can come out.
    QTest::newRow("a loss") << true << 1000.0 << true << -0.36 << Kind::Never << 0.0;
    QTest::newRow("nothing earned") << true << 1000.0 << true << 0.0 << Kind::Never << 0.0;
    // 1000 ÷ 1e-9 would be 1e12 days. A result beyond a hundred years counts as Never instead of
    // being shown as a number.
    QTest::newRow("over a hundred years") << true << 1000.0 << true << 1e-9 << Kind::Never << 0.0;
    // Hardware that cost nothing is paid back in 0 days, which is a real answer and not a missing
    // one.
    QTest::newRow("nothing to pay back") << true << 0.0 << true << 5.0 << Kind::Days << 0.0;
    // Missing says that the time cannot be worked out for want of a figure, Never that it was
    // worked out and there is no payback. The window shows the two differently.
    QTest::newRow("no cost in dollars") << false << 0.0 << true << 5.0 << Kind::Missing << 0.0;
    QTest::newRow("no earning figure") << true << 1000.0 << false << 0.0 << Kind::Missing << 0.0;
}

void ComparisonTest::payback()
{
    QFETCH(bool, hasHardware);
    QFETCH(double, hardware);
    QFETCH(bool, hasPerDay);
    QFETCH(double, perDay);
    QFETCH(Kind, kind);
    QFETCH(double, days);
    const Comparison::Payback result =
        Comparison::payback(hasHardware ? std::optional(hardware) : std::nullopt,
                            hasPerDay ? std::optional(perDay) : std::nullopt);
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.days, days);
}

void ComparisonTest::calculation_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QList<double>>("figures"); // rewards, revenue, cost, profit; NaN: none

    // Marks a figure that the reader must leave out, since the list of doubles has no other way to
    // say so.
    const double none = qQNaN();
    // The cost comes back as 7.68, just as it was sent: the reader strips the dollar sign and
    // keeps the number, and only Comparison::result() deals with the currency.
    QTest::newRow("texts") << EthAnswer << QString() << QList<double>{0.0123, 5, 7.68, -2.68};
    QTest::newRow("numbers, a loss") << XmrAnswer << QString() << QList<double>{0.004, 0.84, 7.68, -6.84};
    // Commas that group thousands are dropped, so 1,115.29 is read as 1115.29.
    QTest::newRow("dollars and a half")
        << QByteArray(
               R"({"estimated_rewards":"1,115.29","revenue":"$1.50","cost":"$0.00","profit":"$1,001.50"})")
        << QString() << QList<double>{1115.29, 1.5, 0, 1001.5};
    // An unusable figure is left out by itself without refusing the answer. A cost text needs its
    // dollar sign, so 1.20 does not count, and $NaN is not taken for a number.
    QTest::newRow("figures of the wrong type")
        << QByteArray(R"({"estimated_rewards":null,"revenue":["$1"],"cost":"1.20","profit":"$NaN"})")
        << QString() << QList<double>{none, none, none, none};
    // An income below zero is not accepted, though a profit may well be negative. A profit that is
    // absent altogether is simply left out.
    QTest::newRow("a negative revenue")
        << QByteArray(R"({"estimated_rewards":1,"revenue":"-$1","cost":"$1"})") << QString()
        << QList<double>{1, none, 1, none};
    QTest::newRow("error member") << QByteArray(R"({"errors":["Coin not found"]})")
                                  << SourceTexts::Refused.arg(u"Coin not found"_s) + Host << QList<double>{};
    // Valid JSON, but not an object, so no figure can be in it; the reason names the rewards. An
    // object whose rewards are null is still accepted, as the row with wrong types shows.
    QTest::newRow("an array") << QByteArray("[1,2]")
                              << SourceTexts::NoFigure.arg(u"estimated_rewards"_s) + Host << QList<double>{};
    QTest::newRow("HTML page") << QByteArray("<html><h1>Rate limited</h1></html>")
                               << SourceTexts::NotJson + Host << QList<double>{};
}

void ComparisonTest::calculation()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QFETCH(QList<double>, figures);
    const Reading<MarketSources::CoinCalculation> reading =
        MarketSources::readCoinCalculation(answerOf(body));
    QCOMPARE(reading.reason, reason);
    // A reading has either a value or a reason why there is none.
    QCOMPARE(reading.value.has_value(), reason.isEmpty());
    // The rows with a reason have an empty list of figures, so indexing it below would run past
    // its end.
    if (!reading.value)
        return;
    const std::array<std::optional<double>, 4> read{reading.value->rewards, reading.value->revenue,
                                                    reading.value->cost, reading.value->profit};
    for (int index = 0; index < 4; ++index) {
        // Presence is compared first, as NaN in the list only stands for "none" and is not a value
        // to compare with.
        QCOMPARE(read[index].has_value(), !qIsNaN(figures[index]));
        if (read[index])
            QCOMPARE(*read[index], figures[index]);
    }
}

void ComparisonTest::columns()
{
    // The cost is in yuan, as the request's price was: ￥6.40 is $1 at 6.4.
    MarketSources::CoinCalculation answer{0.5, 1.5, 6.4, -4.9};
    // The hardware cost of 30 is in dollars already; 6.4 is the rate, used here only for the
    // electricity.
    Comparison::CoinResult column = Comparison::result(answer, 30.0, 6.4);
    QCOMPARE(column.output, (Comparison::PerPeriod{0.5, 3.5, 15.0}));
    QCOMPARE(column.revenue, (Comparison::PerPeriod{1.5, 10.5, 45.0}));
    QCOMPARE(column.electricity, (Comparison::PerPeriod{1.0, 7.0, 30.0}));
    // The profit is 1.5 - 1.0 = 0.5 a day, taken from the converted cost. The answer's own -4.9
    // subtracts yuan from dollars and must not appear.
    QCOMPARE(column.profit, (Comparison::PerPeriod{0.5, 3.5, 15.0}));
    // 30 ÷ 1.5 = 20 days on the income alone, and 30 ÷ 0.5 = 60 days once electricity is paid.
    QCOMPARE(column.withoutElectricity.days, 20.0);
    QCOMPARE(column.withElectricity.days, 60.0);

    // Without the rate a cost in yuan cannot count: no electricity, no profit.
    column = Comparison::result(answer, 30.0, std::nullopt);
    QCOMPARE(column.electricity, Comparison::PerPeriod{});
    QCOMPARE(column.profit, Comparison::PerPeriod{});
    QCOMPARE(column.withElectricity.kind, Kind::Missing);
    // The income is in dollars from the start, so this payback time does not depend on the rate.
    QCOMPARE(column.withoutElectricity.days, 20.0);

    // Free electricity needs no rate.
    answer.cost = 0;
    column = Comparison::result(answer, 30.0, std::nullopt);
    QCOMPARE(column.electricity, (Comparison::PerPeriod{0.0, 0.0, 0.0}));
    QCOMPARE(column.profit, column.revenue);
}

// The window.

void ComparisonTest::windowShape()
{
    // Declared before the window in each test, so that the services outlive it.
    LoopbackMarkets markets;
    OpenWindow open(markets);
    QVERIFY(open.window);
    QCOMPARE(open.window->size(), QSize(711, 673));
    QCOMPARE(open.window->windowTitle(), u"算力收益计算"_s);
    const Qt::WindowFlags flags = open.window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(open.window->frameGeometry().center(),
             QGuiApplication::primaryScreen()->availableGeometry().center());

    auto* first = open.find<QGroupBox>(u"分组框_主币"_s);
    auto* second = open.find<QGroupBox>(u"分组框_副币"_s);
    QCOMPARE(first->geometry(), QRect(57, 23, 216, 168));
    QCOMPARE(second->geometry(), QRect(425, 23, 216, 168));
    QCOMPARE(first->title(), u"币种①"_s);
    QCOMPARE(second->title(), u"币种②"_s);
    // The two groups word their labels differently: power is 功率 for coin ① and 功耗 for coin ②, and
    // the label beside coin ②'s list also reads 主币种. The test holds these texts as they stand, so
    // they cannot be unified without changing it.
    QCOMPARE(first->findChild<QLabel*>(u"标签_主能耗"_s)->text(), u"功率"_s);
    QCOMPARE(second->findChild<QLabel*>(u"标签_副能耗"_s)->text(), u"功耗"_s);
    QCOMPARE(second->findChild<QLabel*>(u"标签_副币种"_s)->text(), u"主币种"_s);
    // Geometry inside a group is relative to the group, not to the window.
    QCOMPARE(first->findChild<QLineEdit*>(u"编辑框_矿池费率"_s)->geometry(), QRect(80, 96, 83, 24));
    QVERIFY(second->findChild<QLineEdit*>(u"编辑框_副矿池费率"_s));
    for (const QString& name :
         {u"编辑框_主算力"_s, u"编辑框_矿池费率"_s, u"编辑框_主能耗"_s, u"编辑框_副算力"_s,
          u"编辑框_副矿池费率"_s, u"编辑框_副能耗"_s, u"编辑框_硬件成本"_s, u"编辑框_电费"_s})
        QCOMPARE(open.edit(name)->text(), u"0.0"_s);
    for (const QString& name : {u"组合框_主币种"_s, u"组合框_副币种"_s}) {
        QComboBox* coins = open.combo(name);
        QCOMPARE(coins->count(), 10);
        QCOMPARE(coins->currentText(), u"ETH"_s);
        QCOMPARE(coins->itemText(9), u"LBC"_s);
        QVERIFY(!coins->isEditable());
    }
    QCOMPARE(open.find<QLabel>(u"标签_主算力单位"_s)->text(), u"Mh/s"_s);
    auto* versus = open.find<QLabel>(u"标签_对比"_s);
    QCOMPARE(versus->text(), u"VS"_s);
    QVERIFY(versus->font().bold());
    // Looks at the red part of the colour only, so the exact shade may change.
    QVERIFY(versus->palette().color(QPalette::WindowText).red() > 200);
    QCOMPARE(open.find<QLabel>(u"标签_电费单位"_s)->text(), u"￥/kwh"_s);
    QCOMPARE(open.calculate()->geometry(), QRect(501, 207, 120, 24));

    // Coin ② takes part only while 对比 is ticked.
    auto* compare = open.find<QCheckBox>(u"选择框_对比"_s);
    QVERIFY(!compare->isChecked());
    QVERIFY(!second->isEnabled());
    QTest::mouseClick(compare, Qt::LeftButton);
    QVERIFY(second->isEnabled());

    QCOMPARE(open.find<QTableView>(u"高级表格_对比结果"_s)->geometry(), QRect(36, 253, 632, 387));
    QCOMPARE(open.table()->rowCount(), 15);
    QCOMPARE(open.table()->columnCount(), 4);
    QCOMPARE(open.cell(1, 3), u"币种①"_s);
    QCOMPARE(open.cell(1, 4), u"币种②"_s);
    QCOMPARE(open.cell(5, 1), u"收益（不含电费）"_s);
    QCOMPARE(open.cell(7, 2), u"每月"_s);
    QCOMPARE(open.cell(14, 1), u"回本周期（含电费,天）"_s);
    QCOMPARE(open.cell(15, 1), u"回本周期（不含电费,天）"_s);

    // Escape closes the window, and closing destroys it. The deletion may wait for the event loop,
    // so the test keeps trying until the QPointer is null.
    QTest::keyClick(open.window, Qt::Key_Escape);
    QTRY_VERIFY(!open.window);
}

void ComparisonTest::unitFollowsCoin_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("unit");
    QTest::newRow("ETC") << u"ETC"_s << u"Mh/s"_s;
    QTest::newRow("ZEC") << u"ZEC"_s << u"H/s"_s;
    QTest::newRow("BTG") << u"BTG"_s << u"H/s"_s;
    QTest::newRow("XMR") << u"XMR"_s << u"H/s"_s;
    QTest::newRow("SC") << u"SC"_s << u"Mh/s"_s;
    QTest::newRow("PASC") << u"PASC"_s << u"Mh/s"_s;
}

void ComparisonTest::unitFollowsCoin()
{
    QFETCH(QString, coin);
    QFETCH(QString, unit);
    LoopbackMarkets markets;
    OpenWindow open(markets);
    for (const QString& side : {u"主"_s, u"副"_s}) {
        // 对比 is not ticked here, so group 副 is disabled, yet its unit must follow the coin all the
        // same. Setting the text from code works on a disabled box, whereas key presses would be
        // dropped.
        open.combo(u"组合框_"_s + side + u"币种"_s)->setCurrentText(coin);
        QCOMPARE(open.find<QLabel>(u"标签_"_s + side + u"算力单位"_s)->text(), unit);
    }
}

void ComparisonTest::wrongEntries_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("compare");
    QTest::addColumn<QString>("message");
    // No box is named, so the entries keep their starting values, and the hashrate of 0.0 is what
    // gets refused.
    QTest::newRow("as the window opens") << QString() << QString() << false << u"币种①的算力须大于0。"_s;
    QTest::newRow("empty fee") << u"编辑框_矿池费率"_s << QString() << false
                               << u"币种①的矿池费率不是有效的数字，请重新填写。"_s;
    // Only coin ②'s power is typed, which leaves its hashrate at 0.0 while coin ① is in order.
    QTest::newRow("coin ② without hashrate")
        << u"编辑框_副能耗"_s << u"300"_s << true << u"币种②的算力须大于0。"_s;
    QTest::newRow("a lone point") << u"编辑框_电费"_s << u"."_s << false
                                  << u"电费不是有效的数字，请重新填写。"_s;
}

void ComparisonTest::wrongEntries()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, compare);
    QFETCH(QString, message);
    LoopbackMarkets markets;
    OpenWindow open(markets);
    if (!box.isEmpty()) {
        // Coin ①'s hashrate has to be valid first, or its message would come before the one the
        // row is about.
        open.type(u"编辑框_主算力"_s, u"100"_s);
        // Must come before the typing: a disabled widget ignores key presses, and coin ②'s boxes
        // are disabled until this is ticked.
        if (compare)
            QTest::mouseClick(open.find<QCheckBox>(u"选择框_对比"_s), Qt::LeftButton);
        open.type(box, typed);
    }
    // Letters never get into a box in the first place.
    open.type(u"编辑框_主能耗"_s, u"5x0-0e1"_s);
    // x, the minus sign and e are turned away one by one and the digits stay, so 5x0-0e1 leaves
    // 5001. Exponents cannot be typed either.
    QCOMPARE(open.edit(u"编辑框_主能耗"_s)->text(), u"5001"_s);

    QTest::mouseClick(open.calculate(), Qt::LeftButton);
    QCOMPARE(markets.prompter.messages().size(), 1);
    QCOMPARE(markets.prompter.messages()[0].title, u"填写错误"_s);
    QCOMPARE(markets.prompter.messages()[0].text, message);
    QVERIFY(!open.window->round().isRunning());
    QCOMPARE(open.calculate()->text(), u"计算"_s);
    // The entries are checked before anything is sent, so a refusal costs no request.
    QCOMPARE(markets.web.pendingCount(), 0);
}

void ComparisonTest::oneCoin()
{
    LoopbackMarkets markets;
    markets.whattomine.setAnswer(EthPath, CannedAnswer::json(EthAnswer));
    OpenWindow open(markets);
    fillEth(open);

    // Clicked directly and not through run(), because the waiting state has to be seen before the
    // event loop brings in the answers.
    QTest::mouseClick(open.calculate(), Qt::LeftButton);
    QCOMPARE(open.calculate()->text(), u"请稍后"_s);
    QVERIFY(!open.calculate()->isEnabled());
    QCOMPARE(open.window->windowTitle(), u"算力收益计算,正在获取数据，请稍后…………"_s);
    QVERIFY(QTest::qWaitFor([&open] { return !open.window->round().isRunning(); }, 20000));
    QCOMPARE(open.calculate()->text(), u"计算"_s);
    QCOMPARE(open.window->windowTitle(), u"算力收益计算"_s);

    // The rates, and the calculator with the electricity price as typed.
    QCOMPARE(LoopbackMarkets::targets(markets.fixer), QList<QByteArray>{"/latest?symbols=CNY,USD"});
    QCOMPARE(LoopbackMarkets::targets(markets.whattomine),
             QList<QByteArray>{
                 "/coins/151.json?utf8=%E2%9C%93&hr=100&p=500&fee=1&cost=0.64&hcost=0.0&commit=Calculate"});
    QCOMPARE(open.column(3), EthColumn);
    // Without a comparison coin ②'s cells are blank. The text for a missing figure is kept for
    // figures that were asked for and did not come.
    QCOMPARE(open.column(4), QStringList(14, QString()));
    QCOMPARE(open.status(), u"汇率：1美元 = 6.4000元"_s);
    QVERIFY(markets.prompter.messages().isEmpty());
}

void ComparisonTest::twoCoins()
{
    LoopbackMarkets markets;
    markets.whattomine.setAnswer(EthPath, CannedAnswer::json(EthAnswer));
    markets.whattomine.setAnswer(XmrPath, CannedAnswer::json(XmrAnswer));
    OpenWindow open(markets);
    fillEth(open);
    QTest::mouseClick(open.find<QCheckBox>(u"选择框_对比"_s), Qt::LeftButton);
    open.fill(u"副"_s, u"XMR"_s, u"1500"_s, u"0.5"_s, u"480.5"_s);
    QVERIFY(open.run());

    QList<QByteArray> targets = LoopbackMarkets::targets(markets.whattomine);
    // The two coins' requests may arrive in either order, so they are sorted before the
    // comparison.
    std::sort(targets.begin(), targets.end());
    QCOMPARE(
        targets,
        (QList<QByteArray>{
            "/coins/101.json?utf8=%E2%9C%93&hr=1500&p=480.5&fee=0.5&cost=0.64&hcost=0.0&commit=Calculate",
            "/coins/151.json?utf8=%E2%9C%93&hr=100&p=500&fee=1&cost=0.64&hcost=0.0&commit=Calculate"}));
    QCOMPARE(open.column(3), EthColumn);
    // A loss never pays back; the income alone does, in 1000 ÷ 0.84 days.
    QCOMPARE(open.cell(2, 4), u"0.004"_s);
    // $0.84 - $1.20 = -$0.36 a day, times 6.4 is -￥2.304, shown as -￥2.30. The minus sign goes
    // before the currency sign in both amounts.
    QCOMPARE(open.cell(11, 4), u"-$0.36（-￥2.30）"_s);
    QCOMPARE(open.cell(13, 4), u"-$10.80（-￥69.12）"_s);
    QCOMPARE(open.cell(14, 4), u"无法回本"_s);
    QCOMPARE(open.cell(15, 4), u"1190.5"_s);
}

namespace {
enum class Trouble { None, FixerDown, Answer, Silent };
}
// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace that holds the enum.
Q_DECLARE_METATYPE(Trouble)

void ComparisonTest::failures_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<CannedAnswer>("answer"); // whattomine's for ETH
    QTest::addColumn<QStringList>("column");  // coin ①'s rows 2 to 15
    QTest::addColumn<QString>("status");      // a part of the status line
    QTest::addColumn<QByteArray>("cost");     // the electricity price the request carried

    const QString m = SourceTexts::Missing;
    // A figure that could not be had shows this text in its cell, which sets it apart from the
    // blank cells of a coin not compared.
    const QStringList allMissing(14, m);
    // Without a rate the dollar figures stay and lose only their yuan part. Electricity and profit
    // go, as the cost is in yuan, and so do both payback times, as the hardware cost was typed in
    // yuan.
    QTest::newRow("no rates") << Trouble::FixerDown << CannedAnswer::json(EthAnswer)
                              << QStringList{u"0.0123"_s, u"0.0861"_s,
                                             u"0.369"_s,  u"$5.00"_s,
                                             u"$35.00"_s, u"$150.00"_s,
                                             m,           m,
                                             m,           m,
                                             m,           m,
                                             m,           m}
                              << u"fixer：无法连接服务器（127.0.0.1）；"_s + T::NotConverted
                              << QByteArray("cost=0.64&");
    // The status is 200, so only the body shows that this is no answer from the calculator.
    QTest::newRow("calculator sends a page")
        << Trouble::Answer << CannedAnswer::text("<html><body>Rate limited</body></html>", 200, "text/html")
        << allMissing << u"whattomine（ETH）：应答不是JSON数据（可能是网页或乱码）（127.0.0.1）"_s
        << QByteArray("cost=0.64&");
    QTest::newRow("calculator refuses")
        << Trouble::Answer << CannedAnswer::json(R"({"errors":["Coin not found"]})") << allMissing
        << u"whattomine（ETH）：服务拒绝了请求：Coin not found（127.0.0.1）"_s << QByteArray("cost=0.64&");
    QStringList noRevenue = EthColumn;
    // No income, so no profit either.
    for (int row : {3, 4, 5, 9, 10, 11, 12, 13})
        noRevenue[row] = m;
    // The number is swapped for an object in a copy of EthAnswer. The rest of the answer is still
    // used, so this trouble costs some figures and not the whole column.
    QTest::newRow("revenue of the wrong type")
        << Trouble::Answer
        << CannedAnswer::json(QByteArray(EthAnswer).replace(R"("revenue":"$5.00")", R"("revenue":{"usd":5})"))
        << noRevenue << u"whattomine（ETH）：应答中缺少有效数字：revenue"_s << QByteArray("cost=0.64&");
    // The answer is left at its defaults here; failures() turns it into one that never comes.
    QTest::newRow("calculator silent")
        << Trouble::Silent << CannedAnswer() << allMissing
        << u"whattomine（ETH）：请求超时，服务器没有及时应答（127.0.0.1）"_s << QByteArray("cost=0.64&");
}

void ComparisonTest::failures()
{
    QFETCH(Trouble, trouble);
    QFETCH(CannedAnswer, answer);
    QFETCH(QStringList, column);
    QFETCH(QString, status);
    QFETCH(QByteArray, cost);

    LoopbackMarkets markets;
    // With the server closed the connection is refused at once, so this row needs no shorter time
    // limit.
    if (trouble == Trouble::FixerDown)
        markets.fixer.close();
    if (trouble == Trouble::Silent) {
        WebOptions options;
        // A short limit keeps the row quick and well inside the 20 seconds that run() waits. It is
        // set before the window sends anything.
        options.timeoutMs = 1500;
        QVERIFY(markets.web.setOptions(options));
        answer.mode = CannedAnswer::Mode::NeverAnswer;
    }
    markets.whattomine.setAnswer(EthPath, answer);
    // Coin ② is answered well whatever happens to coin ①.
    markets.whattomine.setAnswer(XmrPath, CannedAnswer::json(XmrAnswer));
    OpenWindow open(markets);
    fillEth(open);
    QTest::mouseClick(open.find<QCheckBox>(u"选择框_对比"_s), Qt::LeftButton);
    open.fill(u"副"_s, u"XMR"_s, u"1500"_s, u"0.5"_s, u"480.5"_s);
    QVERIFY(open.run());

    QCOMPARE(open.column(3), column);
    // One coin's trouble must not touch the other's column.
    QCOMPARE(open.cell(2, 4), u"0.004"_s);
    QVERIFY2(open.status().contains(status), qPrintable(open.status()));
    // Both coins' requests are looked at. The & in front keeps hcost= from matching, and the one
    // at the end of the row's text makes sure that 0.64 is the whole value.
    for (const RecordedRequest& request : markets.whattomine.requests())
        QVERIFY2(request.target.contains("&" + cost), request.target.constData());
    // A round with failures writes one entry to the log, not one for each figure that is missing.
    QCOMPARE(markets.logTexts().size(), 1);
    QVERIFY(markets.logTexts()[0].startsWith(u"算力收益计算：未取到 "_s));
}

void ComparisonTest::silentServicesCostOneTimeLimit()
{
    // Both services hang: the calculator is asked while fixer has not answered,
    // so the window gives up after one time limit, not one after the other.
    LoopbackMarkets markets;
    WebOptions options;
    options.timeoutMs = 1500;
    QVERIFY(markets.web.setOptions(options));
    CannedAnswer silent;
    silent.mode = CannedAnswer::Mode::NeverAnswer;
    markets.fixer.setAnswer(LoopbackMarkets::RatesPath, silent);
    markets.whattomine.setAnswer(EthPath, silent);
    OpenWindow open(markets);
    fillEth(open);
    // Stays at -1 if the calculator is never asked, so that case cannot pass for 0 failures.
    qsizetype failuresWhenAsked = -1;
    // Connected before the run, and with the window as context, so the connection ends together
    // with the window that the lambda reads.
    QObject::connect(&markets.whattomine, &LoopbackHttpServer::requestReceived, open.window,
                     [&] { failuresWhenAsked = open.window->round().failures().size(); });
    QVERIFY(open.run());

    QCOMPARE(markets.fixer.requests().size(), 1);
    QCOMPARE(markets.whattomine.requests().size(), 1);
    // Had the calculator been asked only after fixer's time limit, fixer's failure would already
    // be listed and this would be 1.
    QCOMPARE(failuresWhenAsked, 0); // fixer had not timed out yet
    QCOMPARE(open.column(3), QStringList(14, SourceTexts::Missing));
    QVERIFY2(open.status().contains(u"fixer：请求超时"_s) &&
                 open.status().contains(u"whattomine（ETH）：请求超时"_s),
             qPrintable(open.status()));
}

void ComparisonTest::staleColumns()
{
    LoopbackMarkets markets;
    markets.whattomine.setAnswer(EthPath, CannedAnswer::json(EthAnswer));
    markets.whattomine.setAnswer(XmrPath, CannedAnswer::json(XmrAnswer));
    OpenWindow open(markets);
    fillEth(open);
    auto* compare = open.find<QCheckBox>(u"选择框_对比"_s);
    QTest::mouseClick(compare, Qt::LeftButton);
    open.fill(u"副"_s, u"XMR"_s, u"1500"_s, u"0.5"_s, u"480.5"_s);
    QVERIFY(open.run());
    // Coin ②'s figures must be there to begin with, or the checks below on what stays and what
    // goes would prove nothing.
    QCOMPARE(open.cell(2, 4), u"0.004"_s);

    // Another coin: the figures of the one before go.
    open.combo(u"组合框_主币种"_s)->setCurrentText(u"ETC"_s);
    // The old column goes blank as soon as the coin changes, with no new calculation, while coin
    // ②'s figures stay because its entries are still the same.
    QCOMPARE(open.column(3), QStringList(14, QString()));
    QCOMPARE(open.cell(2, 4), u"0.004"_s);
    // No comparison: no coin ② figures.
    QTest::mouseClick(compare, Qt::LeftButton);
    QCOMPARE(open.column(4), QStringList(14, QString()));
}

// Supplies main() with the QApplication that widgets need. The .moc file is included because the
// Q_OBJECT class is defined in this .cpp; without it the class has no meta-object and the test
// slots cannot be found.
QTEST_MAIN(ComparisonTest)
#include "tst_comparison.moc"
