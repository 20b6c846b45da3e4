/*
 * Checks how JsonDocument parses JSON text, answers questions about a path such as list[2].c,
 * edits itself and writes itself back. Most tests come as a pair: the _data function fills a
 * table, and the function of the same name runs once for each row with a newly built document, so
 * rows can't affect each other. Expected values follow JavaScript's rules, for example typeof
 * names and number formatting. Refused edits and failed loads are checked for what they leave
 * behind as well as for the result they return.
 */
#include "webtests.h"

#include "web/jsondocument.h"

#include <QSet>
#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Shaped like the answers of the rate, exchange and profitability services.
const QString Sample = u"{\n"
                       u"  \"rates\": {\"CNY\": 6.8912, \"USD\": 1},\n"
                       u"  \"result\": {\"Bid\": 0.00001234, \"Ask\": null},\n"
                       u"  \"coins\": {\"Zcash\": {\"nethash\": \"512345678\", \"tag\": \"ZEC\"},"
                       u" \"Ethereum Classic\": {\"tag\": \"ETC\"}},\n"
                       u"  \"list\": [10, \"b\", {\"c\": true}],\n"
                       u"  \"flag\": false,\n"
                       u"  \"name\": \"矿机\\\"A\\\"\\u4e2d\"\n"
                       u"}"_s;

} // namespace

class JsonDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void countsAndMemberNames_data();
    void countsAndMemberNames();
    void numbersReadAsJavaScriptWritesThem_data();
    void numbersReadAsJavaScriptWritesThem();
    void numberFromTextOrNumber();
    void notJson_data();
    void notJson();
    void serializeKeepsDocumentOrder();
    void repeatedNamesInLargeObjects_data();
    void repeatedNamesInLargeObjects();
    void edits_data();
    void edits();
};

void JsonDocumentTest::reads_data()
{
    // typeName follows JavaScript's typeof, so a null and an array both give "object" and a
    // missing path gives "undefined". isNull is true for Missing as well as Null, which leaves
    // type() to tell the two apart.
    QTest::addColumn<QString>("path");
    QTest::addColumn<JsonDocument::Type>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isNull");

    using T = JsonDocument::Type;
    QTest::newRow("number") << u"rates.CNY"_s << T::Number << u"number"_s << u"6.8912"_s << false;
    QTest::newRow("small number") << u"result.Bid"_s << T::Number << u"number"_s << u"0.00001234"_s << false;
    QTest::newRow("null") << u"result.Ask"_s << T::Null << u"object"_s << QString() << true;
    QTest::newRow("missing member") << u"result.Last"_s << T::Missing << u"undefined"_s << QString() << true;
    QTest::newRow("below a missing member")
        << u"nothing.at.all"_s << T::Missing << u"undefined"_s << QString() << true;
    QTest::newRow("nested string") << u"coins.Zcash.nethash"_s << T::String << u"string"_s << u"512345678"_s
                                   << false;
    QTest::newRow("quoted member name")
        << uR"(coins["Ethereum Classic"].tag)"_s << T::String << u"string"_s << u"ETC"_s << false;
    QTest::newRow("array element") << u"list[1]"_s << T::String << u"string"_s << u"b"_s << false;
    QTest::newRow("inside an element") << u"list[2].c"_s << T::Boolean << u"boolean"_s << u"true"_s << false;
    QTest::newRow("false") << u"flag"_s << T::Boolean << u"boolean"_s << u"false"_s << false;
    QTest::newRow("past the end") << u"list[3]"_s << T::Missing << u"undefined"_s << QString() << true;
    // The value of a container is its compact JSON: the spaces that Sample has after the commas
    // are gone.
    QTest::newRow("array as text") << u"list"_s << T::Array << u"object"_s << uR"([10,"b",{"c":true}])"_s
                                   << false;
    QTest::newRow("escapes decoded") << u"name"_s << T::String << u"string"_s << u"矿机\"A\"中"_s << false;
    QTest::newRow("index into an object")
        << u"rates[0]"_s << T::Missing << u"undefined"_s << QString() << true;
    // From here on the paths themselves are malformed or out of range. They read as Missing; no
    // part of the path is skipped to reach rates.CNY or list[1] after all.
    QTest::newRow("double dot") << u"rates..CNY"_s << T::Missing << u"undefined"_s << QString() << true;
    QTest::newRow("unclosed bracket") << u"list[1"_s << T::Missing << u"undefined"_s << QString() << true;
    QTest::newRow("negative index") << u"list[-1]"_s << T::Missing << u"undefined"_s << QString() << true;
    QTest::newRow("leading dot") << u".rates"_s << T::Missing << u"undefined"_s << QString() << true;
}

void JsonDocumentTest::reads()
{
    QFETCH(QString, path);
    QFETCH(JsonDocument::Type, type);
    QFETCH(QString, typeName);
    QFETCH(QString, value);
    QFETCH(bool, isNull);

    JsonDocument doc;
    QVERIFY2(doc.load(Sample), qPrintable(doc.errorText()));
    QCOMPARE(doc.type(path), type);
    QCOMPARE(doc.typeName(path), typeName);
    QCOMPARE(doc.value(path), value);
    QCOMPARE(doc.isNull(path), isNull);
    // Null and Missing share an empty value(), but jsonText() is empty for Missing alone, so it
    // also separates a null from an absent member.
    QCOMPARE(doc.jsonText(path).isEmpty(), type == JsonDocument::Type::Missing);
}

void JsonDocumentTest::countsAndMemberNames_data()
{
    // An empty path means the whole document. A count of -1 means that the path leads to no object
    // or array, which keeps it apart from the 0 of an empty object.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty object") << u"{}"_s << QString() << 0 << QStringList();
    QTest::newRow("two members") << uR"({"x":1,"y":2})"_s << QString() << 2 << QStringList{u"x"_s, u"y"_s};
    // QJsonObject would give these sorted; the document keeps the service's order.
    QTest::newRow("document order") << uR"({"zeta":1,"alpha":{"b":1,"a":2},"mid":3})"_s << QString() << 3
                                    << QStringList{u"zeta"_s, u"alpha"_s, u"mid"_s};
    QTest::newRow("nested object") << uR"({"zeta":1,"alpha":{"b":1,"a":2}})"_s << u"alpha"_s << 2
                                   << QStringList{u"b"_s, u"a"_s};
    QTest::newRow("array of three") << u"[1,2,3]"_s << QString() << 3 << QStringList{u"0"_s, u"1"_s, u"2"_s};
    QTest::newRow("number") << uR"({"a":5})"_s << u"a"_s << -1 << QStringList();
    QTest::newRow("missing") << uR"({"a":5})"_s << u"b"_s << -1 << QStringList();
}

void JsonDocumentTest::countsAndMemberNames()
{
    QFETCH(QString, json);
    QFETCH(QString, path);
    QFETCH(int, count);
    QFETCH(QStringList, names);

    JsonDocument doc;
    QVERIFY(doc.load(json));
    QCOMPARE(doc.count(path), count);
    QCOMPARE(doc.memberNames(path), names);
}

void JsonDocumentTest::numbersReadAsJavaScriptWritesThem_data()
{
    // value is the text as String(n) gives it in JavaScript, json as JSON.stringify writes it. The
    // two differ just for infinities, which JSON can't express and which become null.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("json");

    QTest::newRow("trailing zero") << u"1.50"_s << u"1.5"_s << u"1.5"_s;
    QTest::newRow("integer") << u"100"_s << u"100"_s << u"100"_s;
    // Plain digits are used below 1e21. That makes 1e20 a one with twenty zeros, while 1e21 in the
    // next row gets an exponent with its plus sign.
    QTest::newRow("1e20 in full") << u"1e20"_s << u"100000000000000000000"_s << u"100000000000000000000"_s;
    QTest::newRow("1e21 with exponent") << u"1E21"_s << u"1e+21"_s << u"1e+21"_s;
    QTest::newRow("micro in full") << u"0.000001"_s << u"0.000001"_s << u"0.000001"_s;
    QTest::newRow("1e-7 with exponent") << u"1e-7"_s << u"1e-7"_s << u"1e-7"_s;
    QTest::newRow("negative zero") << u"-0"_s << u"0"_s << u"0"_s;
    // 24 digits are more than a double holds, so the number is rounded and written with the 17
    // digits needed to read the same double back.
    QTest::newRow("long integer") << u"123456789012345678901234"_s << u"1.2345678901234569e+23"_s
                                  << u"1.2345678901234569e+23"_s;
    QTest::newRow("negative") << u"-245.52"_s << u"-245.52"_s << u"-245.52"_s;
    QTest::newRow("beyond double") << u"1e400"_s << u"Infinity"_s << u"null"_s;
    QTest::newRow("beyond double, negative") << u"-1e400"_s << u"-Infinity"_s << u"null"_s;
    // One followed by 400 zeros, times 1e-10, is 1e390 and still above the largest double, about
    // 1.8e308. The sign of the exponent alone can't decide between infinity and zero.
    QTest::newRow("huge despite a negative exponent")
        << u"1"_s + QString(400, u'0') + u"e-10"_s << u"Infinity"_s << u"null"_s;
    QTest::newRow("huge fraction") << u"0.00"_s + QString(3, u'0') + u"5e400"_s << u"Infinity"_s << u"null"_s;
    QTest::newRow("below double") << u"1e-400"_s << u"0"_s << u"0"_s;
    // The 1 is at decimal place 401, so this is 1e-391, far below the smallest double of about
    // 4.9e-324, and it rounds to 0.
    QTest::newRow("tiny despite a positive exponent")
        << u"0."_s + QString(400, u'0') + u"1e+10"_s << u"0"_s << u"0"_s;
}

void JsonDocumentTest::numbersReadAsJavaScriptWritesThem()
{
    QFETCH(QString, number);
    QFETCH(QString, value);
    QFETCH(QString, json);

    JsonDocument doc;
    QVERIFY(doc.load(u"{\"n\":"_s + number + u'}'));
    QCOMPARE(doc.value(u"n"_s), value);
    QCOMPARE(doc.jsonText(u"n"_s), json);
}

void JsonDocumentTest::numberFromTextOrNumber()
{
    JsonDocument doc;
    QVERIFY(doc.load(uR"({"last_price":"245.52","volume":1234,"bad":"12abc","none":null})"_s));
    bool ok = false;
    QCOMPARE(doc.number(u"last_price"_s, &ok), 245.52);
    QVERIFY(ok);
    QCOMPARE(doc.number(u"volume"_s, &ok), 1234.0);
    QVERIFY(ok);
    // ok is still true from the volume read, so the first pass shows that number() clears it
    // itself. "12abc" is refused as a whole instead of being read as 12, and ok is what separates
    // these zeros from a real 0.
    for (const QString& path : {u"bad"_s, u"none"_s, u"missing"_s}) {
        QCOMPARE(doc.number(path, &ok), 0.0);
        QVERIFY2(!ok, qPrintable(path));
    }
}

void JsonDocumentTest::notJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << u"  \r\n"_s;
    QTest::newRow("unclosed") << uR"({"a":1)"_s;
    QTest::newRow("single quotes") << u"{'a':1}"_s;
    QTest::newRow("trailing comma") << u"[1,]"_s;
    QTest::newRow("text after") << uR"({"a":1} x)"_s;
    QTest::newRow("script") << u"x = alert(1)"_s;
    QTest::newRow("NaN") << u"NaN"_s;
    QTest::newRow("leading zero") << u"[01]"_s;
    QTest::newRow("bad escape") << uR"(["\x41"])"_s;
    QTest::newRow("short unicode escape") << uR"(["\u4e"])"_s;
    QTest::newRow("raw line break in string") << u"[\"a\nb\"]"_s;
    QTest::newRow("an HTML error page") << u"<html><body>502 Bad Gateway</body></html>"_s;
    // The brackets balance, so the nesting of one level more than MaxDepth is the sole reason for
    // refusal.
    QTest::newRow("nested too deep") << QString(JsonText::MaxDepth + 1, u'[') +
                                            QString(JsonText::MaxDepth + 1, u']');
}

void JsonDocumentTest::notJson()
{
    QFETCH(QString, text);
    JsonDocument doc;
    // A good document goes in first; otherwise the checks below could not tell a cleared document
    // from one that was empty from the start.
    QVERIFY(doc.load(uR"({"stale":1})"_s));
    QVERIFY(!doc.load(text));
    QVERIFY(!doc.errorText().isEmpty());
    // Nothing of the document before is left to be read as if it were new.
    QCOMPARE(doc.type(u"stale"_s), JsonDocument::Type::Missing);
    QCOMPARE(doc.serialize(), u"{}"_s);
}

void JsonDocumentTest::serializeKeepsDocumentOrder()
{
    JsonDocument doc;
    // Also covers a leading byte order mark and spaces between tokens, which load() accepts and
    // serialize() does not write back. The first value of "a" has escapes that must parse even
    // though "y" replaces it.
    QVERIFY(doc.load(u"\uFEFF{ \"b\" : [ 1 , 2 ], \"a\" : \"x\\u0001\\/\", \"b2\" : {}, \"a\": \"y\" }"_s));
    // A repeated name keeps its first place and takes the last value, as JSON.parse does.
    QCOMPARE(doc.serialize(), uR"({"b":[1,2],"a":"y","b2":{}})"_s);
    QVERIFY(doc.setText(u"t"_s, u"say \"hi\"\n\t\u0001中"_s));
    QCOMPARE(doc.jsonText(u"t"_s), uR"("say \"hi\"\n\t\u0001中")"_s);
    // What is written reads back the same.
    JsonDocument again;
    QVERIFY(again.load(doc.serialize()));
    QCOMPARE(again.serialize(), doc.serialize());
}

void JsonDocumentTest::repeatedNamesInLargeObjects_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("repeated");

    QTest::newRow("one member") << 1 << QList<int>{0};
    QTest::newRow("eight members, none repeated") << 8 << QList<int>();
    QTest::newRow("eight members") << 8 << QList<int>{0, 7};
    // Rows with few and with many members must behave alike. Some repeat in an order other than
    // the document's, as {8, 0} does, so a result ordered by last write would fail.
    QTest::newRow("nine members") << 9 << QList<int>{8, 0};
    QTest::newRow("40,000 members") << 40000 << QList<int>{7, 39999, 20000};
    QList<int> all(40000);
    std::iota(all.begin(), all.end(), 0);
    // 80,000 members go in and 40,000 come out; a linear search for each name would take over a
    // billion comparisons.
    QTest::newRow("40,000 members, every name twice") << 40000 << all;
}

void JsonDocumentTest::repeatedNamesInLargeObjects()
{
    QFETCH(int, count);
    QFETCH(QList<int>, repeated);

    // {"m0":0,"m1":1,...} and then each repeated name again with "again".
    const QSet<int> again(repeated.begin(), repeated.end());
    QStringList names;
    QString text = u"{"_s;
    QString expected = u"{"_s;
    for (int i = 0; i < count; ++i) {
        names.append(u"m"_s + QString::number(i));
        text += u'"' + names.last() + uR"(":)"_s + QString::number(i) + u',';
        expected += u'"' + names.last() + uR"(":)"_s +
                    (again.contains(i) ? uR"("again")"_s : QString::number(i)) + u',';
    }
    for (int i : repeated)
        text += uR"("m)"_s + QString::number(i) + uR"(":"again",)"_s;
    // Both strings end in a comma at this point, which turns into the closing brace. That needs a
    // count of at least 1: with 0 the opening brace would be overwritten.
    text.back() = u'}';
    expected.back() = u'}';

    JsonDocument doc;
    QVERIFY2(doc.load(text), qPrintable(doc.errorText()));
    // A repeated name keeps its first place and takes the last value.
    QCOMPARE(doc.count(QString()), count);
    QCOMPARE(doc.serialize(), expected);
    for (int i : repeated)
        QCOMPARE(doc.value(u"m"_s + QString::number(i)), u"again"_s);

    // Edits find the members too: a known name keeps its place, a new one goes last.
    const QString middle = names[count / 2];
    // Has to follow the checks for "again": names[count / 2] can be one of the repeated names, as
    // m20000 is in both rows of 40,000 members, and its value is lost here.
    QVERIFY(doc.setText(middle, u"edited"_s));
    QVERIFY(doc.setText(u"added"_s, u"new"_s));
    names.append(u"added"_s);
    QCOMPARE(doc.memberNames(QString()), names);
    QCOMPARE(doc.value(middle), u"edited"_s);
    QCOMPARE(doc.value(u"added"_s), u"new"_s);
}

void JsonDocumentTest::edits_data()
{
    // operation names the JsonDocument method that edits() calls. argument is plain text for
    // setText and appendText, JSON for setValue and append, and an index for remove; setNull and
    // newArray ignore it. done is the expected return value, and after is the whole document once
    // the call is over.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("after");

    QTest::newRow("set text, new member last")
        << uR"({"a":1})"_s << u"setText"_s << u"b"_s << u"x"_s << true << uR"({"a":1,"b":"x"})"_s;
    QTest::newRow("set text keeps the place")
        << uR"({"a":1,"b":2})"_s << u"setText"_s << u"a"_s << u"z"_s << true << uR"({"a":"z","b":2})"_s;
    // Parents are not created on the way: "a" has to exist before a.b can be set.
    QTest::newRow("set under a missing parent")
        << u"{}"_s << u"setText"_s << u"a.b"_s << u"x"_s << false << u"{}"_s;
    QTest::newRow("set under a number")
        << uR"({"a":1})"_s << u"setText"_s << u"a.b"_s << u"x"_s << false << uR"({"a":1})"_s;
    QTest::newRow("set value") << u"{}"_s << u"setValue"_s << u"a"_s << uR"({"k":[1,2]})"_s << true
                               << uR"({"a":{"k":[1,2]}})"_s;
    QTest::newRow("set value that is not JSON")
        << u"{}"_s << u"setValue"_s << u"a"_s << u"{k}"_s << false << u"{}"_s;
    QTest::newRow("set the whole document")
        << u"{}"_s << u"setValue"_s << QString() << u"[1]"_s << true << u"[1]"_s;
    QTest::newRow("set null") << uR"({"a":1})"_s << u"setNull"_s << u"a"_s << QString() << true
                              << uR"({"a":null})"_s;
    QTest::newRow("new array") << uR"({"a":1})"_s << u"newArray"_s << u"a"_s << QString() << true
                               << uR"({"a":[]})"_s;
    // A value that is no array gives way to a new one; the 7 is dropped, not kept as first
    // element.
    QTest::newRow("append to a number")
        << uR"({"a":7})"_s << u"append"_s << u"a"_s << u"5"_s << true << uR"({"a":[5]})"_s;
    QTest::newRow("append to an array")
        << uR"({"a":[1]})"_s << u"append"_s << u"a"_s << u"{\"x\":2}"_s << true << uR"({"a":[1,{"x":2}]})"_s;
    QTest::newRow("append to a missing member")
        << u"{}"_s << u"appendText"_s << u"a"_s << u"s"_s << true << uR"({"a":["s"]})"_s;
    QTest::newRow("append inside an element")
        << uR"({"a":[[1]]})"_s << u"append"_s << u"a[0]"_s << u"2"_s << true << uR"({"a":[[1,2]]})"_s;
    // An index equal to the length adds an element. One beyond that is refused, as the next row
    // shows, so a path can't open a gap or ask for a huge array.
    QTest::newRow("set just past the end")
        << uR"({"a":[1]})"_s << u"setText"_s << u"a[1]"_s << u"x"_s << true << uR"({"a":[1,"x"]})"_s;
    QTest::newRow("set far past the end")
        << uR"({"a":[1]})"_s << u"setText"_s << u"a[100000000]"_s << u"x"_s << false << uR"({"a":[1]})"_s;
    QTest::newRow("remove") << uR"({"a":[1,2,3]})"_s << u"remove"_s << u"a"_s << u"1"_s << true
                            << uR"({"a":[1,3]})"_s;
    QTest::newRow("remove past the end")
        << uR"({"a":[1,2,3]})"_s << u"remove"_s << u"a"_s << u"3"_s << false << uR"({"a":[1,2,3]})"_s;
    QTest::newRow("remove from an object")
        << uR"({"a":{"0":1}})"_s << u"remove"_s << u"a"_s << u"0"_s << false << uR"({"a":{"0":1}})"_s;
}

void JsonDocumentTest::edits()
{
    QFETCH(QString, json);
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QString, argument);
    QFETCH(bool, done);
    QFETCH(QString, after);

    JsonDocument doc;
    QVERIFY(doc.load(json));
    bool result = false;
    if (operation == u"setText")
        result = doc.setText(path, argument);
    else if (operation == u"setValue")
        result = doc.setValue(path, argument);
    else if (operation == u"setNull")
        result = doc.setNull(path);
    else if (operation == u"newArray")
        result = doc.newArray(path);
    else if (operation == u"append")
        result = doc.append(path, argument);
    else if (operation == u"appendText")
        result = doc.appendText(path, argument);
    else if (operation == u"remove")
        result = doc.remove(path, argument.toInt());
    else
        QFAIL("unknown operation");
    QCOMPARE(result, done);
    // Checked for refused edits too, where after equals json: a call that returns false must have
    // changed nothing.
    QCOMPARE(doc.serialize(), after);
}

// Ownership passes to the caller; main() keeps the object in a unique_ptr. The class is visible in
// this source alone, hence the plain QObject pointer and the moc file included at the end.
QObject* newJsonDocumentTest()
{
    return new JsonDocumentTest;
}

#include "tst_jsondocument.moc"
