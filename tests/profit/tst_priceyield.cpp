// 理论收益: the service readers and the yields as plain functions, and the
// window driven through its controls, offscreen, against loopback services
// that answer well, refuse, send garbage, stay silent or are not there.

#include "loopbackmarkets.h"
#include "profit/figureformat.h"
#include "profit/marketsources.h"
#include "profit/priceyield.h"
#include "profit/priceyieldround.h"
#include "profit/priceyieldtexts.h"
#include "profit/priceyieldwindow.h"
#include "profit/sourcetexts.h"
#include "web/webtexts.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

using namespace Qt::StringLiterals;
namespace T = PriceYieldTexts;

// Needed so that a CannedAnswer can be a column of a test table. The macro specialises a Qt
// template, so it has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(CannedAnswer)

namespace {

// The order matters: it is the order of the groups in the window and of the table's rows, and both
// places and cell() index by it.
const QStringList AllCoins{u"ZEC"_s, u"ETH"_s, u"ETC"_s, u"BTG"_s,  u"ETP"_s,
                           u"XMR"_s, u"SC"_s,  u"DCR"_s, u"PASC"_s, u"LBC"_s};
// Failure reasons end in the host without its port: answerOf() gives port 8080, and the texts
// still read just 127.0.0.1.
const QString Host = u"（127.0.0.1）"_s;

// Table rows carry an optional figure as two columns, a flag and a value; this joins them again,
// and the value is ignored when the flag is false.
std::optional<double> figure(bool present, double value)
{
    return present ? std::optional(value) : std::nullopt;
}

// The error follows from the status, as 502 gives ErrorStatus and 200 gives None. The body is kept
// in both cases, since a refusal with status 500 can still carry the service's own words.
WebAnswer answerOf(const QByteArray& body, int status = 200)
{
    WebAnswer answer;
    answer.status = status;
    answer.error = status >= 400 ? WebError::ErrorStatus : WebError::None;
    answer.body = body;
    answer.url = QUrl(u"http://127.0.0.1:8080/x"_s);
    return answer;
}

// The window over the loopback services, with the farm's rigs in the registry.
struct OpenWindow {
    // Opening the window also starts its first fetch, so answers, rigs and settings must be in
    // place before this runs. The markets object has to outlive this one, which the tests get by
    // declaring it first.
    explicit OpenWindow(LoopbackMarkets& markets) : window(PriceYieldWindow::open(nullptr, markets.context()))
    {}
    // The pointer is null if the window has already closed and destroyed itself, as after Esc in
    // windowShape(), and deleting null does nothing.
    ~OpenWindow() { delete window.data(); }

    // The warning names the missing control before callers such as label() go on to dereference
    // the result.
    template <typename Control> Control* find(const QString& name) const
    {
        auto* control = window->findChild<Control*>(name);
        if (!control)
            qWarning("no control %s", qPrintable(name));
        return control;
    }
    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    QLineEdit* box(const QString& coin) const { return find<QLineEdit>(u"编辑框_"_s + coin + u"当前算力"_s); }
    QPushButton* refresh() const { return find<QPushButton>(u"按钮_刷新"_s); }
    QAbstractItemModel* table() const { return find<QTableView>(u"高级表格_收益对比"_s)->model(); }
    // Row 0 and column 0 are the heads; coins in the order of their groups.
    QString cell(int row, int column) const { return table()->index(row, column).data().toString(); }
    // The heads take row 0, so ZEC is row 1 and LBC row 10, with the total below in row 11. A coin
    // that is not in AllCoins would give index -1 and land on the heads.
    QString cell(const QString& coin, int column) const
    {
        return cell(int(AllCoins.indexOf(coin)) + 1, column);
    }
    // A window that is gone counts as not settled, so waiting on it ends in a timeout instead of a
    // null dereference.
    bool settled() const { return window && !window->round().isRunning(); }

    QPointer<PriceYieldWindow> window;
};

// Runs the event loop until the round is over, which the fetch needs to make progress. The 20
// seconds are a ceiling well above the 1.5 second web timeout that the silent service case sets.
bool fetched(const OpenWindow& open)
{
    return QTest::qWaitFor([&open] { return open.settled(); }, 20000);
}

// Sends key events instead of calling setText(), so each character meets the box's input rules one
// at a time as it would from an operator.
void typeOver(QLineEdit* edit, const QString& text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

// The first group of tests calls plain functions on made-up answers. The second opens a window
// over its own loopback services in each test, so no state passes from one to the next.
class PriceYieldTest : public QObject {
    Q_OBJECT
private slots:
    void yield_data();
    void yield();
    void totals();
    void nethash_data();
    void nethash();
    void readers_data();
    void readers();
    void profitabilityList_data();
    void profitabilityList();
    void failureText();
    void amounts_data();
    void amounts();

    void windowShape();
    void requestsAndProgress();
    void goodAnswers_data();
    void goodAnswers();
    void failingService_data();
    void failingService();
    void hashratesFromTheFarm();
    void hashrateBoxes_data();
    void hashrateBoxes();
    void keyNeverShown();
};

// The yields.

void PriceYieldTest::yield_data()
{
    QTest::addColumn<double>("hashrate");
    QTest::addColumn<bool>("hasRewards");
    QTest::addColumn<double>("rewards");
    QTest::addColumn<bool>("hasPrice");
    QTest::addColumn<double>("price");
    QTest::addColumn<QList<double>>("output"); // empty: none
    QTest::addColumn<QList<double>>("income");

    // 2000 / 1000 × 0.5 is 1 coin a day, so 7 a week and 30 a month; at $3 a coin that is 3, 21
    // and 90.
    QTest::newRow("2000 at 0.5 per 1000")
        << 2000.0 << true << 0.5 << true << 3.0 << QList<double>{1, 7, 30} << QList<double>{3, 21, 90};
    // With no hashrate the yield is a known zero even though neither reward nor price came. That
    // is different from an unknown one, which the empty lists stand for.
    QTest::newRow("no hashrate, nothing came")
        << 0.0 << false << 0.0 << false << 0.0 << QList<double>{0, 0, 0} << QList<double>{0, 0, 0};
    // Output does not depend on the price: 1000 / 1000 × 0.25 gives 0.25, 1.75 and 7.5, while the
    // income stays unknown.
    QTest::newRow("no price (PASC)") << 1000.0 << true << 0.25 << false << 0.0
                                     << QList<double>{0.25, 1.75, 7.5} << QList<double>{};
    // Without a reward there is no output, and a known price cannot make an income out of that.
    QTest::newRow("no reward") << 100.0 << false << 0.0 << true << 400.0 << QList<double>{}
                               << QList<double>{};
    // 1e10 / 1000 × 1e300 is 1e307 a day, which still fits a double, but 30 days make 3e308, past
    // its limit of about 1.8e308. All three periods are expected to be without a figure.
    QTest::newRow("beyond double") << 1e10 << true << 1e300 << true << 1.0 << QList<double>{}
                                   << QList<double>{};
}

void PriceYieldTest::yield()
{
    QFETCH(double, hashrate);
    QFETCH(bool, hasRewards);
    QFETCH(double, rewards);
    QFETCH(bool, hasPrice);
    QFETCH(double, price);
    QFETCH(QList<double>, output);
    QFETCH(QList<double>, income);

    // The middle figure is left empty on purpose: the yields come from hashrate, price and reward
    // alone.
    const PriceYield::CoinYield result =
        PriceYield::yield(hashrate, {figure(hasPrice, price), std::nullopt, figure(hasRewards, rewards)});
    for (int period = 0; period < 3; ++period) {
        // Presence is compared before the value, so an optional is dereferenced only once it is
        // known to hold something.
        QCOMPARE(result.output[period].has_value(), !output.isEmpty());
        if (!output.isEmpty())
            QCOMPARE(*result.output[period], output[period]);
        QCOMPARE(result.income[period].has_value(), !income.isEmpty());
        if (!income.isEmpty())
            QCOMPARE(*result.income[period], income[period]);
    }
}

void PriceYieldTest::totals()
{
    // ZEC and ETH earn; PASC has output but no price; SC has no hashrate and
    // no figures at all.
    const auto yieldOf = [](double hashrate, std::optional<double> price) {
        // One coin a day per 1000 of hashrate keeps the sums easy to follow.
        return PriceYield::yield(hashrate, {price, std::nullopt, 1.0});
    };
    const QHash<QString, double> hashrates{
        {u"ZEC"_s, 1000}, {u"ETH"_s, 2000}, {u"PASC"_s, 500}, {u"SC"_s, 0}};
    // A day brings ZEC 1 × $2 and ETH 2 × $3, together 8, then 56 and 240. PASC makes 0.5 a day
    // that cannot be priced, so it is listed as left out. SC is idle and is not listed, although
    // nothing is known about it.
    QHash<QString, PriceYield::CoinYield> yields{{u"ZEC"_s, yieldOf(1000, 2.0)},
                                                 {u"ETH"_s, yieldOf(2000, 3.0)},
                                                 {u"PASC"_s, yieldOf(500, std::nullopt)},
                                                 {u"SC"_s, PriceYield::yield(0, {})}};
    PriceYield::Totals sum = PriceYield::totals(yields, hashrates);
    QCOMPARE(sum.income, (std::array<double, 3>{8, 56, 240}));
    QCOMPARE(sum.leftOut, QStringList{u"PASC"_s});
    QVERIFY(sum.anyIncome);

    // Nothing known of the coins that earn: the zeros of the idle ones make
    // no sum that could pass for one.
    yields = {{u"ZEC"_s, yieldOf(1000, std::nullopt)}, {u"SC"_s, PriceYield::yield(0, {})}};
    // SC's income is a known 0, but it comes from no hashrate, so anyIncome has to stay false
    // while ZEC is named as left out.
    sum = PriceYield::totals(yields, {{u"ZEC"_s, 1000}, {u"SC"_s, 0}});
    QVERIFY(!sum.anyIncome);
    QCOMPARE(sum.leftOut, QStringList{u"ZEC"_s});
}

void PriceYieldTest::nethash_data()
{
    QTest::addColumn<double>("hashesPerSecond");
    QTest::addColumn<QString>("text");
    // The figure is divided by the unit's size and shown with two decimals: 2.5e14 / 1e12 is
    // 250.00.
    QTest::newRow("Th/s") << 2.5e14 << u"250.00 Th/s"_s;
    // The limits belong to the larger unit: exactly 10^12 is already 1.00 Th/s, and exactly 10^9
    // is 1.00 Gh/s.
    QTest::newRow("Th/s from 10^12") << 1e12 << u"1.00 Th/s"_s;
    QTest::newRow("Gh/s below it") << 999.5e9 << u"999.50 Gh/s"_s;
    QTest::newRow("Gh/s from 10^9") << 1e9 << u"1.00 Gh/s"_s;
    QTest::newRow("Mh/s below it") << 5e8 << u"500.00 Mh/s"_s;
    // Mh/s is the smallest unit, so 3000 hashes a second, 0.003 Mh/s, round to 0.00 and do not
    // switch to a finer one.
    QTest::newRow("a small net in Mh/s") << 3000.0 << u"0.00 Mh/s"_s;
}

void PriceYieldTest::nethash()
{
    QFETCH(double, hashesPerSecond);
    QFETCH(QString, text);
    QCOMPARE(PriceYield::nethashText(hashesPerSecond), text);
}

// The answers of fixer, bitfinex and bittrex.

namespace {
// Picks which reader a row goes to, so that one table can serve all three.
enum class Reader { Rates, Ticker, Market };
}
Q_DECLARE_METATYPE(Reader)

void PriceYieldTest::readers_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("value");   // when no reason
    QTest::addColumn<QString>("reason"); // empty: a figure

    // Builds the expected reason for a figure that is absent or unusable; the field is given as
    // its path inside the answer.
    const auto noFigure = [](const QString& field) {
        return SourceTexts::NoFigure.arg(field) + Host;
    };
    const QString notJson = SourceTexts::NotJson + Host;
    // Both rates are against the same base currency, so yuan per dollar is their quotient: 8 /
    // 1.25 = 6.4.
    QTest::newRow("rates") << Reader::Rates << QByteArray(R"({"success":true,"rates":{"CNY":8,"USD":1.25}})")
                           << 200 << 6.4 << QString();
    QTest::newRow("rates as strings")
        << Reader::Rates << QByteArray(R"({"success":true,"rates":{"CNY":"8","USD":"1.25"}})") << 200 << 6.4
        << QString();
    // A refusal may arrive with status 200, so the body decides. Where it has both an info and a
    // type, the info is quoted.
    QTest::newRow("rates refused")
        << Reader::Rates
        << QByteArray(
               R"({"success":false,"error":{"code":101,"type":"missing_access_key","info":"No key."}})")
        << 200 << 0.0 << SourceTexts::Refused.arg(u"No key."_s) + Host;
    QTest::newRow("rates refused by type only")
        << Reader::Rates
        << QByteArray(R"({"success":false,"error":{"code":104,"type":"usage_limit_reached"}})") << 200 << 0.0
        << SourceTexts::Refused.arg(u"usage_limit_reached"_s) + Host;
    // The dollar rate is the divisor, so zero has to count as missing. This answer also has no
    // "success" member, and that alone is not taken for a refusal.
    QTest::newRow("dollar rate zero") << Reader::Rates << QByteArray(R"({"rates":{"CNY":8,"USD":0}})") << 200
                                      << 0.0 << noFigure(u"rates.USD"_s);
    // Many number parsers accept the word "NaN", so a figure sent as a string has to be checked
    // for being finite as well.
    QTest::newRow("rate NaN") << Reader::Rates << QByteArray(R"({"rates":{"CNY":"NaN","USD":1}})") << 200
                              << 0.0 << noFigure(u"rates.CNY"_s);
    // With an array in place of the object neither rate can be found; the reason names the first
    // one, CNY.
    QTest::newRow("rates of the wrong type")
        << Reader::Rates << QByteArray(R"({"rates":[8,1.25]})") << 200 << 0.0 << noFigure(u"rates.CNY"_s);
    QTest::newRow("rates as an HTML page")
        << Reader::Rates << QByteArray("<html><body>Service unavailable</body></html>") << 200 << 0.0
        << notJson;

    // The price is the element at index 6, counted from zero. Its neighbours 411.1 and 411.3 are
    // close but different, so reading the wrong element shows up.
    QTest::newRow("ticker") << Reader::Ticker
                            << QByteArray("[411.1,3.2,411.3,5.1,-2.5,-0.006,411.2,1200.5,420,400]") << 200
                            << 411.2 << QString();
    // Seven elements are just enough for index 6 to exist; nothing behind it is required.
    QTest::newRow("ticker as strings")
        << Reader::Ticker << QByteArray(R"(["411.1","3.2","411.3","5.1","-2.5","-0.006","411.2"])") << 200
        << 411.2 << QString();
    // The service's own words win over the bare status: the reason quotes the third element
    // although the status is 500.
    QTest::newRow("ticker refused") << Reader::Ticker << QByteArray(R"(["error",10020,"symbol: invalid"])")
                                    << 500 << 0.0 << SourceTexts::Refused.arg(u"symbol: invalid"_s) + Host;
    // 1e400 is well-formed JSON but too large for a double, so the fault lies with the figure and
    // the answer as a whole still counts as JSON.
    QTest::newRow("ticker price beyond double")
        << Reader::Ticker << QByteArray("[1,2,3,4,5,6,1e400,8]") << 200 << 0.0 << noFigure(u"[6]"_s);
    QTest::newRow("ticker too short")
        << Reader::Ticker << QByteArray("[1,2,3]") << 200 << 0.0 << noFigure(u"[6]"_s);
    // A key named "6" must not pass for the sixth index of an array.
    QTest::newRow("ticker as an object")
        << Reader::Ticker << QByteArray(R"({"6":411.2})") << 200 << 0.0 << noFigure(u"[6]"_s);
    // A price of zero is treated as no price, or the coin would appear to be worth nothing.
    QTest::newRow("ticker price zero")
        << Reader::Ticker << QByteArray("[1,2,3,4,5,6,0,8]") << 200 << 0.0 << noFigure(u"[6]"_s);
    // A body that carries no words of refusal leaves the status code as the reason, even though it
    // is not JSON either.
    QTest::newRow("server error without words")
        << Reader::Ticker << QByteArray("oops") << 502 << 0.0 << WebTexts::ErrorStatus + u" 502"_s + Host;

    QTest::newRow("market") << Reader::Market << QByteArray(R"({"success":true,"result":{"Bid":0.00012}})")
                            << 200 << 0.00012 << QString();
    QTest::newRow("market refused") << Reader::Market
                                    << QByteArray(
                                           R"({"success":false,"message":"INVALID_MARKET","result":null})")
                                    << 200 << 0.0 << SourceTexts::Refused.arg(u"INVALID_MARKET"_s) + Host;
    // The words come from outside and end up on screen and in the log. The line break turns into "
    // / " and the escape character into "^[", so what follows it stays as plain text.
    QTest::newRow("market words made harmless")
        << Reader::Market << QByteArray("{\"success\":false,\"message\":\"a\\nb\\u001b[2J\"}") << 200 << 0.0
        << SourceTexts::Refused.arg(u"a / b^[[2J"_s) + Host;
    QTest::newRow("bid of the wrong type")
        << Reader::Market << QByteArray(R"({"success":true,"result":{"Bid":{"v":1}}})") << 200 << 0.0
        << noFigure(u"result.Bid"_s);
    // A null result without a message reads as a missing figure, not as a refusal.
    QTest::newRow("no result") << Reader::Market << QByteArray(R"({"success":true,"result":null})") << 200
                               << 0.0 << noFigure(u"result.Bid"_s);
}

void PriceYieldTest::readers()
{
    QFETCH(Reader, reader);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(double, value);
    QFETCH(QString, reason);

    const WebAnswer answer = answerOf(body, status);
    // Each reader takes the whole answer, status included, and returns either a value or a reason.
    const Reading<double> reading = reader == Reader::Rates    ? MarketSources::readRates(answer)
                                    : reader == Reader::Ticker ? MarketSources::readTicker(answer)
                                                               : MarketSources::readMarket(answer);
    QCOMPARE(reading.reason, reason);
    // A reading holds a value exactly when its reason is empty, so callers may test either one.
    QCOMPARE(reading.value.has_value(), reason.isEmpty());
    if (reading.value)
        QCOMPARE(*reading.value, value);
}

void PriceYieldTest::profitabilityList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<double>("nethash"); // -1: none
    QTest::addColumn<double>("rewards"); // -1: none

    QTest::newRow("numbers") << QByteArray(
                                    R"({"coins":{"Zcash":{"nethash":500000000,"estimated_rewards24":0.5}}})")
                             << QString() << true << 5e8 << 0.5;
    // Commas are dropped where they part groups of three digits: "1,115.29" reads as 1115.29.
    QTest::newRow("strings, grouped")
        << QByteArray(R"({"coins":{"Zcash":{"nethash":"500000000","estimated_rewards24":"1,115.29"}}})")
        << QString() << true << 5e8 << 1115.29;
    // "1,1" is no valid grouping and could mean 11 or 1.1, so it gives no figure. The coin's other
    // figure is still read.
    QTest::newRow("commas that group nothing")
        << QByteArray(R"({"coins":{"Zcash":{"nethash":1,"estimated_rewards24":"1,1"}}})") << QString() << true
        << 1.0 << -1.0;
    // Bad figures cost the coin those figures and nothing more: it still counts as listed, and the
    // reading as a whole has no reason.
    QTest::newRow("figures of the wrong type")
        << QByteArray(R"({"coins":{"Zcash":{"nethash":[1],"estimated_rewards24":true}}})") << QString()
        << true << -1.0 << -1.0;
    // A coin missing from a good list is no failure of the service; it is told apart by the listed
    // flag.
    QTest::newRow("coin not listed") << QByteArray(R"({"coins":{"Bitcoin":{"nethash":1}}})") << QString()
                                     << false << -1.0 << -1.0;
    QTest::newRow("error member") << QByteArray(R"({"errors":["Too many requests"]})")
                                  << SourceTexts::Refused.arg(u"Too many requests"_s) + Host << false << -1.0
                                  << -1.0;
    // Without an object of coins there is nothing to look up, so the whole reading fails.
    QTest::newRow("coins of the wrong type")
        << QByteArray(R"({"coins":[]})") << SourceTexts::NoFigure.arg(u"coins"_s) + Host << false << -1.0
        << -1.0;
    // A bare NaN is not allowed in JSON, so it spoils the whole answer, unlike the string "NaN",
    // which spoils one figure.
    QTest::newRow("NaN literal") << QByteArray(R"({"coins":{"Zcash":{"nethash":NaN}}})")
                                 << SourceTexts::NotJson + Host << false << -1.0 << -1.0;
    QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html><html><title>Just a moment...</title></html>")
                               << SourceTexts::NotJson + Host << false << -1.0 << -1.0;
}

void PriceYieldTest::profitabilityList()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QFETCH(bool, listed);
    QFETCH(double, nethash);
    QFETCH(double, rewards);

    const auto reading = MarketSources::readProfitability(answerOf(body), {u"Zcash"_s});
    QCOMPARE(reading.reason, reason);
    if (!reason.isEmpty()) {
        QVERIFY(!reading.value);
        return;
    }
    // value() gives a default entry if the coin is absent, so the comparisons below work in either
    // case.
    const MarketSources::ListedCoin coin = reading.value->value(u"Zcash"_s);
    QCOMPARE(coin.listed, listed);
    // The data table writes -1 for "none", and value_or() maps an empty figure to the same number.
    QCOMPARE(coin.nethash.value_or(-1), nethash);
    QCOMPARE(coin.rewards24.value_or(-1), rewards);
}

void PriceYieldTest::failureText()
{
    const QString down = WebTexts::ErrorNoConnection + Host;
    // The two bitfinex entries with the same reason merge at the place of the first, although
    // whattomine stands between them. ZEC has another reason and so gets its own part, and a
    // failure without a coin gets no brackets.
    const QList<SourceFailure> failures{{u"bitfinex"_s, u"ETH"_s, down},
                                        {u"whattomine"_s, QString(), SourceTexts::NotJson},
                                        {u"bitfinex"_s, u"ETC"_s, down},
                                        {u"bitfinex"_s, u"ZEC"_s, SourceTexts::NoFigure.arg(u"[6]"_s)}};
    QCOMPARE(MarketSources::failureText(failures), u"bitfinex（ETH、ETC）："_s + down + u"；whattomine："_s +
                                                       SourceTexts::NotJson + u"；bitfinex（ZEC）："_s +
                                                       SourceTexts::NoFigure.arg(u"[6]"_s));
}

void PriceYieldTest::amounts_data()
{
    // The formatting functions run while the rows are built, so a row holds their finished text
    // and amounts() merely compares it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    using namespace FigureFormat;
    QTest::newRow("whole coins") << coins(30.0) << u"30"_s;
    QTest::newRow("a fifth") << coins(0.2) << u"0.2"_s;
    // Small amounts keep four significant digits, so 0.0012345678 becomes 0.001235. Four fixed
    // decimals would leave just 0.0012.
    QTest::newRow("four significant digits") << coins(0.0012345678) << u"0.001235"_s;
    QTest::newRow("four decimals") << coins(1234.567891) << u"1234.5679"_s;
    QTest::newRow("no coins figure") << coins(std::nullopt) << SourceTexts::Missing;
    QTest::newRow("dollars") << dollars(412.3) << u"$412.30"_s;
    QTest::newRow("cents") << dollars(0.5) << u"$0.50"_s;
    // Two decimals would round 0.0051 to a cent, so an amount below that shows more digits.
    QTest::newRow("below a cent") << dollars(0.0051) << u"$0.0051"_s;
    QTest::newRow("a loss") << dollars(-0.36) << u"-$0.36"_s;
    // -1e-12 rounds to zero, and the minus sign has to go with it, or the text would read
    // "-$0.00".
    QTest::newRow("a loss that rounds away") << dollars(-1e-12) << u"$0.00"_s;
    QTest::newRow("large, no exponent") << dollars(1.5e9) << u"$1500000000.00"_s;
    // The rate is yuan per dollar: 2.5 × 6.4 = 16.00. Without a rate the bracket is left off and
    // the dollars stand alone.
    QTest::newRow("both currencies") << money(2.5, 6.4) << u"$2.50（￥16.00）"_s;
    QTest::newRow("no rate") << money(2.5, std::nullopt) << u"$2.50"_s;
    QTest::newRow("no amount") << money(std::nullopt, 6.4) << SourceTexts::Missing;
}

void PriceYieldTest::amounts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// The window.

void PriceYieldTest::windowShape()
{
    LoopbackMarkets markets;
    OpenWindow open(markets);
    QVERIFY(open.window);
    QCOMPARE(open.window->size(), QSize(1017, 750));
    // The flags are checked one by one because a window carries others as well.
    const Qt::WindowFlags flags = open.window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(open.window->frameGeometry().center(),
             QGuiApplication::primaryScreen()->availableGeometry().center());

    // Indexed like AllCoins: six groups in the top row, four below starting under the second. A
    // group is 112 high, so the second row begins at 8 + 112 = 120, flush with the first.
    const auto places = std::array<QPoint, 10>{{{8, 8},
                                                {174, 8},
                                                {340, 8},
                                                {507, 8},
                                                {673, 8},
                                                {840, 8},
                                                {174, 120},
                                                {340, 120},
                                                {507, 120},
                                                {673, 120}}};
    for (int index = 0; index < AllCoins.size(); ++index) {
        const QString& coin = AllCoins[index];
        auto* group = open.find<QGroupBox>(u"分组框_"_s + coin);
        QVERIFY(group);
        QCOMPARE(group->geometry(), QRect(places[index], QSize(162, 112)));
        QCOMPARE(group->title(), QString());
        auto* price = group->findChild<QLabel*>(u"标签_"_s + coin + u"报价"_s);
        QVERIFY(price);
        QCOMPARE(price->geometry(), QRect(41, 15, 111, 24));
        QVERIFY(price->font().bold());
        // The search starts from the group, so it also proves that these controls sit inside their
        // coin's own group.
        QVERIFY(group->findChild<QLabel*>(u"图片框_"_s + coin));
        QVERIFY(group->findChild<QLabel*>(u"标签_"_s + coin + u"难度"_s));
        QCOMPARE(open.box(coin)->parentWidget(), group);
        const QString unit = group->findChild<QLabel*>(u"标签_"_s + coin + u"当前算力单位"_s)->text();
        // The unit depends on the coin: ZEC, BTG and XMR count in H/s and the rest in Mh/s. A
        // hashrate is therefore always in its own coin's unit.
        QCOMPARE(unit, (QStringList{u"ZEC"_s, u"BTG"_s, u"XMR"_s}.contains(coin) ? u"H/s"_s : u"Mh/s"_s));
    }
    QCOMPARE(open.find<QLabel>(u"标签_报价说明"_s)->text(), T::Explanation);
    QCOMPARE(open.label(u"标签_数据更新于"_s), T::UpdatedAt);
    QCOMPARE(open.refresh()->geometry(), QRect(899, 277, 104, 24));

    auto* view = open.find<QTableView>(u"高级表格_收益对比"_s);
    QCOMPARE(view->geometry(), QRect(5, 320, 1004, 393));
    // Twelve rows are the heads, ten coins and the total; seven columns are the names, three
    // periods of output and three of income.
    QCOMPARE(open.table()->rowCount(), 12);
    QCOMPARE(open.table()->columnCount(), 7);
    QCOMPARE(open.cell(0, 1), T::OutputDay);
    QCOMPARE(open.cell(0, 6), T::IncomeMonth);
    QCOMPARE(open.cell(11, 0), T::Total);

    // Esc closes it.
    QVERIFY(fetched(open));
    // The heads stay where they are: every row is in sight.
    QCOMPARE(view->rowViewportPosition(11) + view->rowHeight(11), view->viewport()->height());
    // The window may be destroyed a little later through the event loop, so the check below
    // retries until the guarded pointer turns null.
    QTest::keyClick(open.window, Qt::Key_Escape);
    QTRY_VERIFY(!open.window);
}

void PriceYieldTest::requestsAndProgress()
{
    LoopbackMarkets markets;
    OpenWindow open(markets);
    // The fetch starts as the window opens: before any answer, the figures
    // read "0" and the button waits.
    QCOMPARE(open.label(u"标签_ZEC报价"_s), u"0"_s);
    // No event loop has run since the window was built, so no answer can have been handled yet and
    // the starting state can be read without a race.
    QCOMPARE(open.label(u"标签_ZEC难度"_s), u"0"_s);
    QCOMPARE(open.refresh()->text(), u"请稍后"_s);
    QVERIFY(!open.refresh()->isEnabled());
    QCOMPARE(open.window->windowTitle(), u"理论收益,正在获取数据，请稍后…………"_s);
    QVERIFY(fetched(open));
    QCOMPARE(open.refresh()->text(), u"刷新"_s);
    QVERIFY(open.refresh()->isEnabled());
    QCOMPARE(open.window->windowTitle(), u"理论收益"_s);

    using L = LoopbackMarkets;
    QCOMPARE(L::targets(markets.fixer), QList<QByteArray>{"/latest?symbols=CNY,USD"});
    QList<QByteArray> tickers = L::targets(markets.bitfinex);
    // The requests run side by side and may arrive in any order, so they are sorted before the
    // comparison.
    std::sort(tickers.begin(), tickers.end());
    QCOMPARE(tickers, (QList<QByteArray>{"/v2/ticker/tBTGUSD", "/v2/ticker/tETCUSD", "/v2/ticker/tETHUSD",
                                         "/v2/ticker/tETPUSD", "/v2/ticker/tXMRUSD", "/v2/ticker/tZECUSD"}));
    QList<QByteArray> bids = L::targets(markets.bittrex);
    std::sort(bids.begin(), bids.end());
    // SC, DCR and LBC are quoted in bitcoin, so the bitcoin price in dollars is asked for as well
    // to convert them. PASC appears in no price request, which is why it has no price anywhere.
    QCOMPARE(bids, (QList<QByteArray>{"/api/v1.1/public/getticker?market=BTC-DCR",
                                      "/api/v1.1/public/getticker?market=BTC-LBC",
                                      "/api/v1.1/public/getticker?market=BTC-SC",
                                      "/api/v1.1/public/getticker?market=USDT-BTC"}));
    // One request covers all coins. The hashrates are given as 1000 for the coins' algorithms,
    // which is why a yield divides the hashrate by 1000. The escapes are compared literally, and
    // the split strings join into one.
    QCOMPARE(
        L::targets(markets.whattomine),
        QList<QByteArray>{
            "/coins.json?utf8=%E2%9C%93&eth=true&factor%5Beth_hr%5D=1000&factor%5Beth_p%5D=0.0&cn=true&"
            "factor%"
            "5Bcn_hr%5D=1000&factor%5Bcn_p%5D=0.0&eq=true&factor%5Beq_hr%5D=1000&factor%5Beq_p%5D=0.0&lbry="
            "true&"
            "factor%5Blbry_hr%5D=1000&factor%5Blbry_p%5D=0.0&bk2bf=true&factor%5Bbk2b_hr%5D=1000&factor%"
            "5Bbk2b_"
            "p%5D=0.0&bk14=true&factor%5Bbk14_hr%5D=1000&factor%5Bbk14_p%5D=0.0&pas=true&factor%5Bpas_hr%5D="
            "1000&factor%5Bpas_p%5D=0.0&factor%5Bl2z_hr%5D=420.0&factor%5Bl2z_p%5D=300.0&factor%5Bcost%5D=0."
            "1&"
            "sort=Profitability24&volume=0&revenue=24h&factor%5Bexchanges%5D%5B%5D=&factor%5Bexchanges%5D%5B%"
            "5D=abucoins&factor%5Bexchanges%5D%5B%5D=bitfinex&factor%5Bexchanges%5D%5B%5D=bittrex&factor%"
            "5Bexchanges%5D%5B%5D=bleutrade&factor%5Bexchanges%5D%5B%5D=cryptopia&factor%5Bexchanges%5D%5B%"
            "5D=hitbtc&factor%5Bexchanges%5D%5B%5D=poloniex&factor%5Bexchanges%5D%5B%5D=yobit&dataset=Main&"
            "commit=Calculate"});

    // 刷新 asks again, and waits again while it does.
    QTest::mouseClick(open.refresh(), Qt::LeftButton);
    // Checked right after the click, before events are handled, so the new round cannot be over
    // yet.
    QCOMPARE(open.refresh()->text(), u"请稍后"_s);
    QVERIFY(fetched(open));
    // One request for each round, the opening one and the one from the button.
    QCOMPARE(markets.whattomine.requests().size(), 2);
    QCOMPARE(open.window->windowTitle(), u"理论收益"_s);
}

void PriceYieldTest::goodAnswers_data()
{
    QTest::addColumn<bool>("asStrings");
    QTest::newRow("figures as numbers") << false;
    QTest::newRow("figures as strings") << true;
}

void PriceYieldTest::goodAnswers()
{
    QFETCH(bool, asStrings);
    LoopbackMarkets markets;
    // Both variants have to lead to the same texts below, so a service may switch between numbers
    // and strings without any visible change.
    markets.serveGood(asStrings);
    // The coin's name is matched without case, so "ZEC" with 1200 and "zec" with 800 add up to
    // 2000.
    markets.addRig(u"z1"_s, u"ZEC"_s, u"1200"_s);
    markets.addRig(u"z2"_s, u"zec"_s, u"800"_s);
    markets.addRig(u"e1"_s, u"ETH|SC"_s, u"100|2000"_s);
    OpenWindow open(markets);
    QVERIFY(fetched(open));

    QCOMPARE(open.box(u"ZEC"_s)->text(), u"2000"_s);
    QCOMPARE(open.box(u"ETH"_s)->text(), u"100"_s);
    // The dual-mining coin has no total on the status bar.
    QCOMPARE(open.box(u"SC"_s)->text(), u"0"_s);

    QCOMPARE(open.label(u"标签_ZEC报价"_s), u"$200.00"_s);
    QCOMPARE(open.label(u"标签_ETP报价"_s), u"$2.00"_s);
    QCOMPARE(open.label(u"标签_DCR报价"_s), u"$50.00"_s); // 0.005 bitcoin at 10000
    QCOMPARE(open.label(u"标签_SC报价"_s), u"$0.01"_s);
    QCOMPARE(open.label(u"标签_PASC报价"_s), SourceTexts::Missing);
    // The tip converts the price at the rate served: 200 × 6.4 = 1280.
    QCOMPARE(open.find<QLabel>(u"标签_ZEC报价"_s)->toolTip(), u"￥1280.00"_s);
    QCOMPARE(open.label(u"标签_ZEC难度"_s), u"500.00 Mh/s"_s);
    QCOMPARE(open.label(u"标签_ETH难度"_s), u"250.00 Th/s"_s);
    QCOMPARE(open.label(u"标签_PASC难度"_s), u"500.00 Gh/s"_s);
    // The time itself is not known beforehand, so it is enough that the label parses in the format
    // used.
    QVERIFY(QDateTime::fromString(open.label(u"标签_数据更新时间"_s), T::TimeFormat).isValid());
    QCOMPARE(open.label(u"标签_获取状态"_s), u"汇率：1美元 = 6.4000元"_s);

    // 2000 H/s at 0.5 ZEC per 1000 a day, $200 a ZEC.
    const QStringList zec{u"1"_s,
                          u"7"_s,
                          u"30"_s,
                          u"$200.00（￥1280.00）"_s,
                          u"$1400.00（￥8960.00）"_s,
                          u"$6000.00（￥38400.00）"_s};
    // 100 / 1000 × 2 ETH make 0.2 a day. $80 for that means $400 an ETH, and at 6.4 yuan it is
    // ￥512.
    const QStringList eth{u"0.2"_s,
                          u"1.4"_s,
                          u"6"_s,
                          u"$80.00（￥512.00）"_s,
                          u"$560.00（￥3584.00）"_s,
                          u"$2400.00（￥15360.00）"_s};
    // Columns 1 to 3 are output and 4 to 6 income. XMR has no rig, so it shows known zeros and not
    // the mark for a missing figure.
    for (int column = 1; column <= 6; ++column) {
        QCOMPARE(open.cell(u"ZEC"_s, column), zec[column - 1]);
        QCOMPARE(open.cell(u"ETH"_s, column), eth[column - 1]);
        QCOMPARE(open.cell(u"XMR"_s, column), column <= 3 ? u"0"_s : u"$0.00（￥0.00）"_s);
    }
    // Amounts of different coins cannot be added, so the total row leaves the output columns
    // empty.
    QCOMPARE(open.cell(11, 1), QString());
    // ZEC's 200 and ETH's 80 make 280 a day; their 6000 and 2400 make 8400 a month.
    QCOMPARE(open.cell(11, 4), u"$280.00（￥1792.00）"_s);
    QCOMPARE(open.cell(11, 6), u"$8400.00（￥53760.00）"_s);
    // A round in which everything arrived writes nothing to the log.
    QVERIFY(markets.logTexts().isEmpty());
}

namespace {
enum class Service { Fixer, Bitfinex, Bittrex, Whattomine };
// Answer serves the row's canned reply, Down closes the server, and Silent accepts the request
// without replying.
enum class Trouble { Answer, Down, Silent };

// Returns a reference into markets, so the caller changes the very server that the window will
// talk to.
LoopbackHttpServer& serverOf(LoopbackMarkets& markets, Service service)
{
    switch (service) {
    case Service::Fixer:
        return markets.fixer;
    case Service::Bitfinex:
        return markets.bitfinex;
    case Service::Bittrex:
        return markets.bittrex;
    case Service::Whattomine:
        break;
    }
    return markets.whattomine;
}

// Every target of a service, for an answer that all of them give.
QList<QByteArray> targetsOf(Service service)
{
    // For bitfinex and bittrex these must match the requests the window sends, letter for letter;
    // a missed target would keep its good answer and weaken the row.
    switch (service) {
    case Service::Fixer:
        return {LoopbackMarkets::RatesPath};
    case Service::Bitfinex:
        return {"/v2/ticker/tZECUSD", "/v2/ticker/tETHUSD", "/v2/ticker/tETCUSD",
                "/v2/ticker/tBTGUSD", "/v2/ticker/tETPUSD", "/v2/ticker/tXMRUSD"};
    case Service::Bittrex: {
        QList<QByteArray> all;
        for (const char* market : {"USDT-BTC", "BTC-SC", "BTC-DCR", "BTC-LBC"})
            all << LoopbackMarkets::MarketPath + "?market=" + market;
        return all;
    }
    case Service::Whattomine:
        break;
    }
    return {LoopbackMarkets::ListPath};
}
} // namespace
Q_DECLARE_METATYPE(Service)
Q_DECLARE_METATYPE(Trouble)

void PriceYieldTest::failingService_data()
{
    // A row describes one broken service, while the other three keep their good answers. The lists
    // name what must be missing as a result; everything else must still be shown.
    QTest::addColumn<Service>("service");
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QByteArray>("target"); // "*": every target of the service
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<QStringList>("noPrice");   // PASC has none anyway
    QTest::addColumn<QStringList>("noOutput");  // of the coins with hashrate (ZEC, ETH)
    QTest::addColumn<QStringList>("noNethash"); //
    QTest::addColumn<bool>("rates");
    QTest::addColumn<QString>("status"); // a part of the status line

    const QStringList none;
    // These three are priced through bitcoin, so losing the bitcoin price takes all of them away
    // at once.
    const QStringList viaBitcoin{u"SC"_s, u"DCR"_s, u"LBC"_s};
    const QStringList bitfinexCoins{u"ZEC"_s, u"ETH"_s, u"ETC"_s, u"BTG"_s, u"ETP"_s, u"XMR"_s};
    // The two coins that failingService() adds rigs for. The others have no hashrate, so their
    // output stays a known zero even without whattomine.
    const QStringList farm{u"ZEC"_s, u"ETH"_s};
    const auto json = [](const QByteArray& body) {
        return CannedAnswer::json(body);
    };
    // Filler for rows that serve no content: Down ignores it, and Silent uses just its mode.
    const auto any = CannedAnswer();

    // Losing the exchange rate costs the yuan amounts alone; prices, output and nethash remain.
    QTest::newRow("fixer refuses")
        << Service::Fixer << Trouble::Answer << QByteArray("*")
        << json(R"({"success":false,"error":{"code":101,"type":"missing_access_key","info":"No API key."}})")
        << none << none << none << false << u"fixer：服务拒绝了请求：No API key.（127.0.0.1）"_s;
    QTest::newRow("fixer fails with a page")
        << Service::Fixer << Trouble::Answer << QByteArray("*")
        << CannedAnswer::text("<html><body>Internal error</body></html>", 500, "text/html") << none << none
        << none << false << u"fixer：服务器返回错误状态 500（127.0.0.1）"_s;
    QTest::newRow("fixer sends NaN") << Service::Fixer << Trouble::Answer << QByteArray("*")
                                     << json(R"({"success":true,"rates":{"CNY":"NaN","USD":1}})") << none
                                     << none << none << false
                                     << u"fixer：应答中缺少有效数字：rates.CNY（127.0.0.1）"_s;
    // One refused symbol leaves the five other bitfinex prices standing, and ETH still shows its
    // output.
    QTest::newRow("bitfinex refuses one symbol")
        << Service::Bitfinex << Trouble::Answer << QByteArray("/v2/ticker/tETHUSD")
        << CannedAnswer::text(R"(["error",10020,"symbol: invalid"])", 500, "application/json")
        << QStringList{u"ETH"_s} << none << none << true
        << u"bitfinex（ETH）：服务拒绝了请求：symbol: invalid（127.0.0.1）"_s;
    // Six failures with one reason appear as a single part, with the coins in the order of the
    // window.
    QTest::newRow("bitfinex prices beyond double")
        << Service::Bitfinex << Trouble::Answer << QByteArray("*") << json("[1,2,3,4,5,6,1e400,8,9,10]")
        << bitfinexCoins << none << none << true
        << u"bitfinex（ZEC、ETH、ETC、BTG、ETP、XMR）：应答中缺少有效数字：[6]（127.0.0.1）"_s;
    QTest::newRow("bitfinex garbage") << Service::Bitfinex << Trouble::Answer << QByteArray("*")
                                      << CannedAnswer::text(QByteArray("\x01\xff{[garbage", 11))
                                      << bitfinexCoins << none << none << true << u"应答不是JSON数据"_s;
    // Only the bitcoin request fails, so the status names BTC alone, although three other coins
    // lose their price by it.
    QTest::newRow("bittrex refuses bitcoin")
        << Service::Bittrex << Trouble::Answer << QByteArray(LoopbackMarkets::MarketPath + "?market=USDT-BTC")
        << json(R"({"success":false,"message":"INVALID_MARKET","result":null})") << viaBitcoin << none << none
        << true << u"bittrex（BTC）：服务拒绝了请求：INVALID_MARKET（127.0.0.1）"_s;
    QTest::newRow("bittrex bid of the wrong type")
        << Service::Bittrex << Trouble::Answer << QByteArray(LoopbackMarkets::MarketPath + "?market=BTC-DCR")
        << json(R"({"success":true,"result":{"Bid":{"v":1}}})") << QStringList{u"DCR"_s} << none << none
        << true << u"bittrex（DCR）：应答中缺少有效数字：result.Bid（127.0.0.1）"_s;
    // All four requests fail to connect, so here the three coins are named beside BTC.
    QTest::newRow("bittrex not there")
        << Service::Bittrex << Trouble::Down << QByteArray("*") << any << viaBitcoin << none << none << true
        << u"bittrex（BTC、SC、DCR、LBC）：无法连接服务器（127.0.0.1）"_s;
    // whattomine supplies reward and nethash, so the nethash is gone for every coin and the output
    // for the two that mine. Prices come from elsewhere and stay.
    QTest::newRow("whattomine sends a page")
        << Service::Whattomine << Trouble::Answer << QByteArray("*")
        << CannedAnswer::text("<!DOCTYPE html><html><title>Just a moment...</title></html>", 200, "text/html")
        << none << farm << AllCoins << true
        << u"whattomine：应答不是JSON数据（可能是网页或乱码）（127.0.0.1）"_s;
    QTest::newRow("whattomine error member")
        << Service::Whattomine << Trouble::Answer << QByteArray("*")
        << json(R"({"errors":["Too many requests"]})") << none << farm << AllCoins << true
        << u"whattomine：服务拒绝了请求：Too many requests（127.0.0.1）"_s;
    QTest::newRow("whattomine NaN literal")
        << Service::Whattomine << Trouble::Answer << QByteArray("*")
        << json(R"({"coins":{"Zcash":{"nethash":NaN,"estimated_rewards24":0.5}}})") << none << farm
        << AllCoins << true << u"whattomine：应答不是JSON数据"_s;
    // Takes the good list and turns ZEC's reward into an array, so one figure is bad while the
    // coin's nethash and the rest of the list stay readable.
    QTest::newRow("whattomine reward of the wrong type")
        << Service::Whattomine << Trouble::Answer << QByteArray("*")
        << json(LoopbackMarkets::coinList(false).replace(R"("estimated_rewards24":0.5)",
                                                         R"("estimated_rewards24":["0.5"])"))
        << none << QStringList{u"ZEC"_s} << none << true
        << u"whattomine（ZEC）：应答中缺少有效数字：estimated_rewards24"_s;
    QTest::newRow("whattomine silent")
        << Service::Whattomine << Trouble::Silent << QByteArray("*") << any << none << farm << AllCoins
        << true << u"whattomine：请求超时，服务器没有及时应答（127.0.0.1）"_s;
}

void PriceYieldTest::failingService()
{
    QFETCH(Service, service);
    QFETCH(Trouble, trouble);
    QFETCH(QByteArray, target);
    QFETCH(CannedAnswer, answer);
    QFETCH(QStringList, noPrice);
    QFETCH(QStringList, noOutput);
    QFETCH(QStringList, noNethash);
    QFETCH(bool, rates);
    QFETCH(QString, status);

    LoopbackMarkets markets;
    LoopbackHttpServer& server = serverOf(markets, service);
    if (trouble == Trouble::Down) {
        // Closed before the window opens, so the first connection attempt already finds nobody
        // listening.
        server.close();
    } else {
        if (trouble == Trouble::Silent) {
            // The web client gives up on it; the window does not wait longer.
            WebOptions options;
            // Short enough to keep the test quick and far below the 20 seconds that fetched()
            // allows.
            options.timeoutMs = 1500;
            QVERIFY(markets.web.setOptions(options));
            answer.mode = CannedAnswer::Mode::NeverAnswer;
        }
        // "*" is expanded to the service's full list of targets; any other value is the one target
        // to spoil.
        for (const QByteArray& each : target == "*" ? targetsOf(service) : QList<QByteArray>{target})
            server.setAnswer(each, answer);
    }
    // Without rigs no coin would earn, and a missing price or reward could not show in the table
    // or the total.
    markets.addRig(u"z1"_s, u"ZEC"_s, u"2000"_s);
    markets.addRig(u"e1"_s, u"ETH"_s, u"100"_s);
    OpenWindow open(markets);
    QVERIFY(fetched(open));

    const QString missing = SourceTexts::Missing;
    for (const QString& coin : AllCoins) {
        const bool earns = coin == u"ZEC" || coin == u"ETH";
        const bool priced = !noPrice.contains(coin) && coin != u"PASC";
        // An idle coin has a known output of zero whatever the services do, so the noOutput list
        // matters for earning coins alone.
        const bool output = !earns || !noOutput.contains(coin);
        QCOMPARE(open.label(u"标签_"_s + coin + u"报价"_s) == missing, !priced);
        QCOMPARE(open.label(u"标签_"_s + coin + u"难度"_s) == missing, noNethash.contains(coin));
        QCOMPARE(open.cell(coin, 1) == missing, !output);
        // An unknown price hides the income only where there is something to price: with bitfinex
        // down to garbage, ETC shows the missing mark as its price but still a zero income.
        QCOMPARE(open.cell(coin, 4) == missing, !output || (earns && !priced));
        // What is there is in dollars, and in yuan when the rates came.
        if (open.cell(coin, 4) != missing)
            QCOMPARE(open.cell(coin, 4).contains(u'￥'), rates);
    }
    const QString line = open.label(u"标签_获取状态"_s);
    QVERIFY2(line.contains(status), qPrintable(line));
    QCOMPARE(line.contains(SourceTexts::NoRate), !rates);
    // The line quotes words from a service, so it must be shown as plain text and not be
    // interpreted as markup.
    QCOMPARE(open.find<QLabel>(u"标签_获取状态"_s)->textFormat(), Qt::PlainText);
    const QStringList log = markets.logTexts();
    // One entry for the whole round, even where six requests failed.
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith(u"理论收益：未取到 "_s) && log[0].contains(status), qPrintable(log[0]));

    // The total adds what is known, and says what it left out.
    const QString total = open.cell(11, 4);
    // The total is missing when neither ZEC nor ETH has an income; one of them is enough to show a
    // sum.
    if (noOutput.size() == 2 || (noPrice.contains(u"ZEC"_s) && noPrice.contains(u"ETH"_s)))
        QCOMPARE(total, missing);
    else
        QVERIFY(total != missing);
    // Any earning coin without an income has to be mentioned in the total's tip, also when the sum
    // itself is missing.
    const bool leftOut = noOutput.contains(u"ZEC"_s) || noOutput.contains(u"ETH"_s) ||
                         noPrice.contains(u"ZEC"_s) || noPrice.contains(u"ETH"_s);
    QCOMPARE(open.table()->index(11, 4).data(Qt::ToolTipRole).toString().startsWith(u"未计入"_s), leftOut);
}

void PriceYieldTest::hashratesFromTheFarm()
{
    LoopbackMarkets markets;
    markets.addRig(u"z1"_s, u"ZEC"_s, u"2000"_s);
    markets.addRig(u"e1"_s, u"ETH"_s, u"100"_s);
    OpenWindow open(markets);
    QVERIFY(fetched(open));

    // The operator's own ETH figure; ZEC and XMR follow the farm.
    typeOver(open.box(u"ETH"_s), u"50"_s);
    QCOMPARE(open.cell(u"ETH"_s, 1), u"0.1"_s); // the table follows at once
    // The farm changes between two rounds; the boxes are expected to take this up with the
    // refresh.
    markets.addRig(u"z2"_s, u"ZEC"_s, u"1000"_s);
    markets.addRig(u"e2"_s, u"ETH"_s, u"100"_s);
    markets.addRig(u"x1"_s, u"XMR"_s, u"1500.5"_s);
    QTest::mouseClick(open.refresh(), Qt::LeftButton);
    QVERIFY(fetched(open));
    // The farm now has 200 for ETH, but a figure typed by hand outlasts the refresh.
    QCOMPARE(open.box(u"ETH"_s)->text(), u"50"_s);
    // 2000 and 1000 make 3000, and 3000 / 1000 × 0.5 gives the 1.5 checked below.
    QCOMPARE(open.box(u"ZEC"_s)->text(), u"3000"_s);
    // The farm's decimals are kept, not rounded to a whole number.
    QCOMPARE(open.box(u"XMR"_s)->text(), u"1500.5"_s);
    QCOMPARE(open.cell(u"ZEC"_s, 1), u"1.5"_s);

    // PASC has output but no price: its income is not known, and the total
    // says it left PASC out.
    typeOver(open.box(u"PASC"_s), u"1000"_s);
    // 1000 / 1000 × 0.1 PASC a day: the output is known although the income is not.
    QCOMPARE(open.cell(u"PASC"_s, 1), u"0.1"_s);
    QCOMPARE(open.cell(u"PASC"_s, 4), SourceTexts::Missing);
    QVERIFY(open.table()->index(11, 4).data(Qt::ToolTipRole).toString().contains(u"PASC"_s));
}

void PriceYieldTest::hashrateBoxes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal") << u"12.5"_s << u"12.5"_s;
    // The minus sign, the "e" and the "x" are dropped and the digits kept, so this must not be
    // read as an exponent or a negative number.
    QTest::newRow("letters and signs") << u"-1e5x"_s << u"15"_s;
    // The second point is dropped but the digit after it is kept.
    QTest::newRow("a second point") << u"1.2.3"_s << u"1.23"_s;
    // A comma is not taken for a decimal point; 1,5 becomes 15.
    QTest::newRow("a comma") << u"1,5"_s << u"15"_s;
    // Further digits are turned away as they are typed; nothing is rounded, or the last digit
    // would be a 7.
    QTest::newRow("six decimals at most") << u"0.12345678"_s << u"0.123456"_s;
}

void PriceYieldTest::hashrateBoxes()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    LoopbackMarkets markets;
    OpenWindow open(markets);
    QVERIFY(fetched(open));
    QLineEdit* box = open.box(u"ETC"_s);
    typeOver(box, typed);
    QCOMPARE(box->text(), shown);
}

void PriceYieldTest::keyNeverShown()
{
    LoopbackMarkets markets;
    const QString key = u"k3y-S3CRET-0042"_s;
    // The key is set before the window opens, because the first request goes out at once.
    markets.settings->setValue(SettingKeys::ProfitFixerKey, key);
    // A service that repeats what it was sent.
    markets.fixer.setAnswer(
        LoopbackMarkets::RatesPath,
        CannedAnswer::json(R"({"success":false,"error":{"code":101,"info":"Invalid key )" + key.toUtf8() +
                           R"(."}})"));
    OpenWindow open(markets);
    QVERIFY(fetched(open));
    QCOMPARE(markets.fixer.requests().size(), 1);
    // The key does have to reach the service, as the last parameter of the request; the checks
    // below are about what comes back.
    QCOMPARE(markets.fixer.requests()[0].target, "/latest?symbols=CNY,USD&access_key=" + key.toUtf8());
    const QString line = open.label(u"标签_获取状态"_s);
    // Just the key is masked, so the operator can still read what the service complained about.
    QVERIFY(line.contains(u"fixer：服务拒绝了请求：Invalid key ***."_s));
    QVERIFY(!line.contains(key));
    // The same failure goes to the log, which must not hold the key either.
    QVERIFY(!markets.logTexts().join(u'\n').contains(key));
}

// Supplies main() with an application object for the widgets. The test class is declared in this
// .cpp with Q_OBJECT, so its moc output has to be included below, after the class.
QTEST_MAIN(PriceYieldTest)
#include "tst_priceyield.moc"
