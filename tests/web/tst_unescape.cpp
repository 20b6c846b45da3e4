#include "webtests.h"

#include "web/unescape.h"

#include <QTest>

using namespace Qt::StringLiterals;

class UnescapeTest : public QObject {
    Q_OBJECT
private slots:
    void unescape_data();
    void unescape();
};

void UnescapeTest::unescape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("%u escape") << u"%u4E2D"_s << u"中"_s;
    QTest::newRow("\\u escape") << u"\\u4e2d"_s << u"中"_s;
    QTest::newRow("both in a sentence") << u"%u77FF\\u673a%20A01"_s << u"矿机 A01"_s;
    QTest::newRow("two bytes") << u"%41%42"_s << u"AB"_s;
    // Each %XX is one character: no UTF-8 decoding.
    QTest::newRow("UTF-8 bytes stay apart") << u"%E2%9C%93"_s << u"\u00E2\u009C\u0093"_s;
    QTest::newRow("lone percent") << u"100%"_s << u"100%"_s;
    QTest::newRow("percent before non-hex") << u"50%off %zz %4"_s << u"50%off %zz %4"_s;
    QTest::newRow("short %u") << u"%u12 %u12G4"_s << u"%u12 %u12G4"_s;
    QTest::newRow("percent before an escape") << u"%%41"_s << u"%A"_s;
    QTest::newRow("apostrophe") << u"it's"_s << u"it’s"_s;
    // Only a written apostrophe turns; an escaped one is decoded as it is.
    QTest::newRow("escaped apostrophe") << u"%27"_s << u"'"_s;
    // A "\u" without four hex digits is left as written, so paths and the like survive.
    QTest::newRow("short \\u") << u"\\u25 C:\\users\\x"_s << u"\\u25 C:\\users\\x"_s;
    QTest::newRow("other backslashes") << u"a\\nb\\\\c"_s << u"a\\nb\\\\c"_s;
    // One pass: what an escape gives is not read again.
    QTest::newRow("decoded percent not re-read") << u"\\u0025u4e2d%2541"_s << u"%u4e2d%41"_s;
    QTest::newRow("surrogate pair") << u"%uD83D%uDE00"_s << u"\U0001F600"_s;
    QTest::newRow("empty") << QString() << QString();
}

void UnescapeTest::unescape()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Unescape::unescape(text), expected);
}

QObject* newUnescapeTest()
{
    return new UnescapeTest;
}

#include "tst_unescape.moc"
