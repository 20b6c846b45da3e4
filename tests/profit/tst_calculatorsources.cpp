// The calculator's services: bitfinex's tickers and the pool's help page as
// they answer (and as they fail), and the requests a refresh sends.

#include "tst_calculatorsources.h"

#include "base/settingkeys.h"
#include "base/settings.h"
#include "profit/calculatorsources.h"
#include "profit/calculatortexts.h"
#include "profit/profitservices.h"
#include "support/loopbackhttpserver.h"
#include "support/manualclock.h"
#include "web/webclient.h"
#include "web/webtexts.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariant>

using namespace Qt::StringLiterals;

// Qt Test stores column values by their metatype, so a WebError column and its QFETCH need this
// declaration, which has to stand outside any namespace.
Q_DECLARE_METATYPE(CalculatorCoin)
Q_DECLARE_METATYPE(WebError)

namespace {

// Makes a finished answer by hand, so the readers can be tried without a network. Left at its
// defaults it is a successful 200; the address is the same ticker whatever the body holds.
WebAnswer answer(const QByteArray& body, WebError error = WebError::None, int status = 200)
{
    WebAnswer a;
    a.error = error;
    a.status = status;
    a.body = body;
    a.url = QUrl(u"https://api.example.test/v1/pubticker/ZECUSD"_s);
    return a;
}

} // namespace

// Each row is one answer to the ZEC ticker. A row expects either a price and no reasons, or a null
// price and the fragments its failure text must contain.
void CalculatorSourcesTest::ticker_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<WebError>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("price");  // null: no price
    QTest::addColumn<QStringList>("why"); // what the failure names

    const WebError ok = WebError::None;
    const QVariant none;
    QTest::newRow("price as string") << QByteArray(R"({"mid":"289.5","last_price":"289.57","volume":"1"})")
                                     << ok << 200 << QVariant(289.57) << QStringList();
    QTest::newRow("price as number") << QByteArray(R"({"last_price":289.57})") << ok << 200
                                     << QVariant(289.57) << QStringList();
    // The service can refuse with status 200, so the body decides here: the failure names the
    // symbol and quotes the service's own words.
    QTest::newRow("error object") << QByteArray(R"({"message":"Unknown symbol"})") << ok << 200 << none
                                  << QStringList{u"bitfinex ZECUSD"_s,
                                                 CalculatorTexts::ServiceSaid + u"Unknown symbol"_s};
    // With an error status the body still counts: the failure holds the status and the message
    // together.
    QTest::newRow("error status with message")
        << QByteArray(R"({"message":"Unknown symbol"})") << WebError::ErrorStatus << 400 << none
        << QStringList{u"bitfinex ZECUSD"_s, WebTexts::ErrorStatus, u"400"_s, u"Unknown symbol"_s};
    QTest::newRow("html page") << QByteArray("<html><body>Bad gateway</body></html>") << ok << 200 << none
                               << QStringList{u"bitfinex ZECUSD"_s, CalculatorTexts::NotJson};
    // A bare NaN is no JSON at all, while the next row's "NaN" in quotes is a valid string with a
    // useless figure. The reasons differ accordingly.
    QTest::newRow("bare NaN") << QByteArray("NaN") << ok << 200 << none
                              << QStringList{CalculatorTexts::NotJson};
    QTest::newRow("NaN as text") << QByteArray(R"({"last_price":"NaN"})") << ok << 200 << none
                                 << QStringList{CalculatorTexts::BadLastPrice};
    // A missing last_price and an unusable one are told apart: nothing under that name gives
    // NoLastPrice, while null, an object or a figure out of range gives BadLastPrice.
    QTest::newRow("empty object") << QByteArray("{}") << ok << 200 << none
                                  << QStringList{CalculatorTexts::NoLastPrice};
    // Valid JSON, but the price sits inside an element; the reader looks for it in a top-level
    // object and doesn't search further.
    QTest::newRow("array") << QByteArray(R"([{"last_price":"1"}])") << ok << 200 << none
                           << QStringList{CalculatorTexts::NoLastPrice};
    QTest::newRow("null") << QByteArray(R"({"last_price":null})") << ok << 200 << none
                          << QStringList{CalculatorTexts::BadLastPrice};
    QTest::newRow("object") << QByteArray(R"({"last_price":{"v":1}})") << ok << 200 << none
                            << QStringList{CalculatorTexts::BadLastPrice};
    QTest::newRow("zero") << QByteArray(R"({"last_price":"0"})") << ok << 200 << none
                          << QStringList{CalculatorTexts::BadLastPrice};
    QTest::newRow("negative") << QByteArray(R"({"last_price":-3})") << ok << 200 << none
                              << QStringList{CalculatorTexts::BadLastPrice};
    // A double ends near 1.8e308, so 1e400 doesn't fit. The next row's 1e300 does fit and is
    // refused all the same, so a price has an upper limit well below the type's own.
    QTest::newRow("beyond double") << QByteArray(R"({"last_price":1e400})") << ok << 200 << none
                                   << QStringList{CalculatorTexts::BadLastPrice};
    QTest::newRow("absurdly large") << QByteArray(R"({"last_price":"1e300"})") << ok << 200 << none
                                    << QStringList{CalculatorTexts::BadLastPrice};
    // The service's words reach the status line as one short plain line.
    QTest::newRow("hostile message") << QByteArray(R"({"message":"<b>x</b>\n)" + QByteArray(500, 'A') +
                                                   R"("})")
                                     << ok << 200 << none << QStringList{u"<b>x</b> / AAAA"_s};
    // With no reply there is neither status nor body, and the reason has to come from the error
    // alone.
    QTest::newRow("no connection") << QByteArray() << WebError::NoConnection << 0 << none
                                   << QStringList{u"bitfinex ZECUSD"_s, WebTexts::ErrorNoConnection};
}

void CalculatorSourcesTest::ticker()
{
    QFETCH(QByteArray, body);
    QFETCH(WebError, error);
    QFETCH(int, status);
    QFETCH(QVariant, price);
    QFETCH(QStringList, why);

    const SourceFigure figure =
        CalculatorSources::readTicker(CalculatorCoin::Zec, answer(body, error, status));
    // Checks both directions: a price where none is expected fails the row just as a missing one
    // does.
    QCOMPARE(figure.value.has_value(), !price.isNull());
    if (figure.value) {
        QCOMPARE(*figure.value, price.toDouble());
        QVERIFY(!figure.failed());
        return;
    }
    for (const QString& fragment : why)
        QVERIFY2(figure.failure().contains(fragment), qPrintable(figure.failure()));
    // The failure goes into a one-line status text. The row with 500 letters in its message shows
    // that long words are cut, since the whole must stay under 200 characters.
    QVERIFY(!figure.failure().contains(u'\n'));
    QVERIFY(figure.failure().size() < 200);
}

// Yields and failures are in the order ZEC, ETH, ETC. An empty why means the row expects all three
// yields.
void CalculatorSourcesTest::poolPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QVariantList>("yields"); // ZEC, ETH, ETC; null: none
    QTest::addColumn<QString>("why");         // a fragment of the first failure

    const QVariant none;
    // Other figures before and between the yields: the value holds no tag.
    QTest::newRow("figures around the yields")
        << u"<html><body><h2>收益</h2><strong>0.00000012 BTC 每 Thash/s</strong><br>"
           "<p><strong>0.00012345 ZEC 每 Ksol/s</strong></p>"
           "<strong>12.5 LTC 每 Ghash/s</strong><br>"
           "<strong>0.00393982 ETH 每 Mhash/s</strong><br><strong>0.03125771 ETC 每 Mhash/s</strong>"
           "</body></html>"_s
        << QVariantList{0.00012345, 0.00393982, 0.03125771} << QString();
    QTest::newRow("ETC apart from ETH")
        << u"<strong>0.0001 ZEC 每 Ksol/s</strong><strong>0.004 ETH 每 Mhash/s</strong><hr>"
           "<strong>2 SC 每 Mhash/s</strong><br><strong>0.03 ETC 每 Mhash/s</strong>"_s
        << QVariantList{0.0001, 0.004, 0.03} << QString();
    // The blank inside the tag is dropped and 0.0001 read. ETH and ETC aren't on the page, so the
    // first failure is ETH's.
    QTest::newRow("blanks around a figure")
        << u"<strong> 0.0001 ZEC 每 Ksol/s</strong>"_s << QVariantList{0.0001, none, none} << u"ETH"_s;
    QTest::newRow("no yields") << u"<html><body>维护中</body></html>"_s << QVariantList{none, none, none}
                               << CalculatorTexts::NoYieldOnPage.arg(u"ZEC"_s);
    // A yield that is there but isn't a number gets its own reason, apart from a missing one, and
    // doesn't spoil the rest: ETC still reads 0.03.
    QTest::newRow("letters for a figure")
        << u"<strong>abc ZEC 每 Ksol/s</strong><strong>NaN ETH 每 Mhash/s</strong>"
           "<strong>0.03 ETC 每 Mhash/s</strong>"_s
        << QVariantList{none, none, 0.03} << CalculatorTexts::BadYieldOnPage.arg(u"ZEC"_s);
}

void CalculatorSourcesTest::poolPage()
{
    QFETCH(QString, page);
    QFETCH(QVariantList, yields);
    QFETCH(QString, why);

    // One page yields three independent results, each with a value or a failure; the loop gathers
    // the failures in coin order so that the first can be compared.
    const std::array<SourceFigure, 3> read = CalculatorSources::readPoolPage(answer(page.toUtf8()));
    QStringList failures;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(read[i].value.has_value(), !yields[i].isNull());
        if (read[i].value)
            QCOMPARE(*read[i].value, yields[i].toDouble());
        else
            failures << read[i].failure();
    }
    if (!why.isEmpty()) {
        QVERIFY(!failures.isEmpty());
        QVERIFY2(failures.first().startsWith(CalculatorTexts::ServicePool), qPrintable(failures.first()));
        QVERIFY2(failures.first().contains(why), qPrintable(failures.first()));
    }
}

void CalculatorSourcesTest::fetchesAllAtOnce()
{
    // No service answers: every request is out before any answer, and the
    // round ends at the client's time limit with every source named.
    LoopbackHttpServer server;
    QVERIFY(server.start());
    CannedAnswer silent;
    silent.mode = CannedAnswer::Mode::NeverAnswer;
    for (const char* path : {"/v1/pubticker/ZECUSD", "/v1/pubticker/ETHUSD", "/v1/pubticker/ETCUSD", "/help"})
        server.setAnswer(path, silent);

    ManualClock clock;
    WebClient web(clock);
    WebOptions options;
    // Nothing advances the manual clock here, so these 4 seconds pass in real time; the wait for
    // the end below allows 10.
    options.timeoutMs = 4000;
    web.setOptions(options);
    CalculatorSources sources(web);
    QSignalSpy finished(&sources, &CalculatorSources::finished);
    ProfitServices services;
    // A base with a trailing "/": the paths are joined with exactly one.
    services.bitfinex = server.url(u"/"_s);
    // The pool's base has no slash at its end and bitfinex's has one. The paths compared below
    // must come out alike from both, without "//".
    services.pool = server.url();
    sources.refresh(services);
    QVERIFY(sources.isRunning());

    // Three tickers and one page. Since nothing is answered, four requests received means none
    // waited for another's reply.
    QTRY_COMPARE(server.requests().size(), 4);
    QVERIFY(finished.isEmpty());
    QStringList paths;
    for (const RecordedRequest& request : server.requests()) {
        QCOMPARE(request.method, QByteArray("GET"));
        paths << QString::fromLatin1(request.target);
    }
    // Requests sent together may arrive in any order, so they are sorted before the comparison.
    paths.sort();
    QCOMPARE(paths, (QStringList{u"/help"_s, u"/v1/pubticker/ETCUSD"_s, u"/v1/pubticker/ETHUSD"_s,
                                 u"/v1/pubticker/ZECUSD"_s}));

    QVERIFY(finished.wait(10000));
    // Four requests end, yet the round reports its end once.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!sources.isRunning());
    // One line per service and reason.
    const QString timeout = WebTexts::ErrorTimeout + u"（127.0.0.1）"_s;
    // Six figures failed for one reason. The notes join the three symbols of bitfinex in one line
    // and the pool's three yields in another.
    QCOMPARE(failureNotes(sources.figures()),
             (QStringList{u"bitfinex ZECUSD、ETHUSD、ETCUSD："_s + timeout, u"鱼池："_s + timeout}));
    for (const auto* list : {&sources.figures().prices, &sources.figures().yields}) {
        for (const SourceFigure& figure : *list) {
            QVERIFY(!figure.value);
            QVERIFY2(figure.failure().contains(WebTexts::ErrorTimeout), qPrintable(figure.failure()));
        }
    }
}

void CalculatorSourcesTest::noAddress()
{
    // Settings without the services' addresses: named, and the round still ends.
    ManualClock clock;
    WebClient web(clock);
    CalculatorSources sources(web);
    QSignalSpy finished(&sources, &CalculatorSources::finished);
    sources.refresh(ProfitServices{});
    // The spy's wait counts signals that arrive while it waits. The end must therefore come from
    // the event loop after refresh() has returned, even though there is nothing to fetch.
    QVERIFY(finished.wait(5000));
    // Without an address no request is left with the client. The two failures checked next are
    // ZEC's price and ETC's yield.
    QCOMPARE(web.pendingCount(), 0);
    QVERIFY(sources.figures().prices[0].failure().contains(CalculatorTexts::NoAddress));
    QVERIFY(sources.figures().yields[2].failure().startsWith(CalculatorTexts::ServicePool));
}
