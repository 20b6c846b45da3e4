// Figures as the price and yield services send them, and the addresses the
// tools build from the settings.

#include "profit/profitservices.h"
#include "profit/servicefigures.h"
#include "web/jsondocument.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Four tests, each run once per row of its _data slot. The three that read figures expect an
// optional back, so their tables pair isFigure with a value that counts when isFigure is true.
class ServiceFiguresTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void dollars_data();
    void dollars();
    void jsonNumber_data();
    void jsonNumber();
    void addresses_data();
    void addresses();
};

namespace {
// Shared by the parse and dollars tables. It has to run before a table's first newRow(), because
// rows are filled column by column.
void figureColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isFigure");
    QTest::addColumn<double>("value");
}
} // namespace

void ServiceFiguresTest::parse_data()
{
    figureColumns();
    QTest::newRow("decimal") << u"0.00649"_s << true << 0.00649;
    QTest::newRow("whole") << u"12"_s << true << 12.0;
    QTest::newRow("negative") << u"-3.5"_s << true << -3.5;
    QTest::newRow("exponent") << u"1e-3"_s << true << 0.001;
    // Blanks around the number are dropped, not treated as a fault.
    QTest::newRow("blanks") << u" 7.25 "_s << true << 7.25;
    QTest::newRow("empty") << u""_s << false << 0.0;
    // Qt's own conversion accepts "NaN" and "inf", so these rows need a check beyond a successful
    // conversion.
    QTest::newRow("NaN") << u"NaN"_s << false << 0.0;
    QTest::newRow("inf") << u"inf"_s << false << 0.0;
    QTest::newRow("beyond double") << u"1e400"_s << false << 0.0;
    // The whole text must be a number; the leading 12 is not to be picked out.
    QTest::newRow("letters") << u"12abc"_s << false << 0.0;
    QTest::newRow("hex") << u"0x10"_s << false << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
}

void ServiceFiguresTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, isFigure);
    QFETCH(double, value);
    const std::optional<double> figure = ServiceFigures::parse(text);
    QCOMPARE(figure.has_value(), isFigure);
    // An empty optional must not be dereferenced, so the value is looked at for real figures
    // alone.
    if (isFigure)
        QCOMPARE(*figure, value);
}

// The dollar sign is required, and one minus may stand on either side of it.
void ServiceFiguresTest::dollars_data()
{
    figureColumns();
    QTest::newRow("plain") << u"$1.50"_s << true << 1.5;
    QTest::newRow("minus before") << u"-$0.36"_s << true << -0.36;
    QTest::newRow("minus after") << u"$-0.36"_s << true << -0.36;
    QTest::newRow("blank after sign") << u"$ 2"_s << true << 2.0;
    QTest::newRow("no sign") << u"1.50"_s << false << 0.0;
    QTest::newRow("sign only") << u"$"_s << false << 0.0;
    // With a minus on both sides the text is refused, not worked out as plus 1.
    QTest::newRow("two minus") << u"-$-1"_s << false << 0.0;
    QTest::newRow("NaN") << u"$NaN"_s << false << 0.0;
}

void ServiceFiguresTest::dollars()
{
    QFETCH(QString, text);
    QFETCH(bool, isFigure);
    QFETCH(double, value);
    const std::optional<double> figure = ServiceFigures::dollars(text);
    QCOMPARE(figure.has_value(), isFigure);
    if (isFigure)
        QCOMPARE(*figure, value);
}

// A service may send a figure as a JSON number or as a string holding one; a value of another kind
// gives none.
void ServiceFiguresTest::jsonNumber_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("isFigure");
    QTest::addColumn<double>("value");
    QTest::newRow("number") << uR"({"v":0.5})"_s << true << 0.5;
    QTest::newRow("string") << uR"({"v":"0.00649"})"_s << true << 0.00649;
    QTest::newRow("missing") << uR"({})"_s << false << 0.0;
    QTest::newRow("null") << uR"({"v":null})"_s << false << 0.0;
    QTest::newRow("object") << uR"({"v":{"a":1}})"_s << false << 0.0;
    // A boolean must not pass for 1.
    QTest::newRow("boolean") << uR"({"v":true})"_s << false << 0.0;
    QTest::newRow("string NaN") << uR"({"v":"NaN"})"_s << false << 0.0;
    QTest::newRow("number beyond double") << uR"({"v":1e400})"_s << false << 0.0;
}

void ServiceFiguresTest::jsonNumber()
{
    QFETCH(QString, json);
    QFETCH(bool, isFigure);
    QFETCH(double, value);
    JsonDocument document;
    // Loading has to succeed in each row, even for 1e400, so that a missing figure comes from
    // number() and not from a broken document.
    QVERIFY(document.load(json));
    const std::optional<double> figure = ServiceFigures::number(document, u"v"_s);
    QCOMPARE(figure.has_value(), isFigure);
    if (isFigure)
        QCOMPARE(*figure, value);
}

void ServiceFiguresTest::addresses_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fixer");
    // An empty key adds no access_key parameter at all.
    QTest::newRow("no key") << u"https://data.fixer.io/api"_s << QString()
                            << u"https://data.fixer.io/api/latest?symbols=CNY,USD"_s;
    // The slash ending the base is not doubled, and the key is percent-encoded: the blank becomes
    // %20 and & becomes %26, which keeps it from starting another parameter.
    QTest::newRow("key, slash at the end")
        << u"http://127.0.0.1:8080/"_s << u"a b&c"_s
        << u"http://127.0.0.1:8080/latest?symbols=CNY,USD&access_key=a%20b%26c"_s;
}

void ServiceFiguresTest::addresses()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QString, fixer);
    ProfitServices services;
    services.fixer = base;
    services.fixerKey = key;
    QCOMPARE(services.fixerAddress(u"/latest?symbols=CNY,USD"_s), fixer);
    // Several slashes at the end of the base shrink to one, while the pair after "https:" stays.
    QCOMPARE(ProfitServices::address(u"https://api.bitfinex.com//"_s, u"/v1/pubticker/ZECUSD"_s),
             u"https://api.bitfinex.com/v1/pubticker/ZECUSD"_s);
}

// No widget is involved, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(ServiceFiguresTest)
#include "tst_servicefigures.moc"
