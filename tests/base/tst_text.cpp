/*
 * Pins the CP936 conversion in both directions: text the code page can hold survives a round trip,
 * and whatever it cannot hold is replaced on its own, leaving its neighbours intact.
 */
#include "tst_base.h"

#include "base/cp936.h"

#include <QTest>

void TestBase::cp936RoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes"); // two per Chinese character or full-width mark
    QTest::newRow("ascii") << QStringLiteral("Password=abc 123") << 16;
    // Ten double-byte characters, the bar included, and eight ASCII ones: 20 + 8 = 28.
    QTest::newRow("caption with horizontal bar") << QStringLiteral("岚迈―矿工矿机监视器v4.6.1.0") << 28;
    QTest::newRow("full-width punctuation") << QStringLiteral("，。！？：；（）“”‘’…、～") << 30;
    QTest::newRow("em dash and middle dot") << QStringLiteral("—·") << 4;
    QTest::newRow("mixed") << QStringLiteral("矿工：rig-01，已经停止挖矿") << 26;
}

void TestBase::cp936RoundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    const QByteArray encoded = Cp936::encode(text);
    QCOMPARE(encoded.size(), bytes);
    // The encoder writes "?" for a character it lacks, so none may appear. The full-width ？ in the
    // rows has a two-byte code without that byte.
    QVERIFY(!encoded.contains('?'));
    QCOMPARE(Cp936::decode(encoded), text);
}

void TestBase::cp936Lossy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded");
    const QByteArray kuang = Cp936::encode(QStringLiteral("矿"));
    // Characters CP936 lacks become "?", the rest stays.
    QTest::newRow("emoji") << QStringLiteral("矿😀工") << QByteArray() << QStringLiteral("矿?工");
    QTest::newRow("thai") << QStringLiteral("a\u0E01b") << QByteArray() << QStringLiteral("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u'x' << QByteArray() << QStringLiteral("?x");
    // Bytes that are not CP936 decode to U+FFFD, the rest stays.
    QTest::newRow("bad byte") << QString()
                              << QByteArray("a\xFF"
                                            "b")
                              << QStringLiteral("a\uFFFDb");
    QTest::newRow("lead byte cut off")
        << QString() << kuang + QByteArray("\x81") << QStringLiteral("矿\uFFFD");
    // A blank cannot be the second byte of a pair, so only 0x81 is replaced and the blank
    // survives.
    QTest::newRow("lead byte before ascii")
        << QString() << QByteArray("\x81 ") + kuang << QStringLiteral("\uFFFD 矿");
}

void TestBase::cp936Lossy()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    // A null text marks a row that tests decoding alone, from its raw bytes.
    const QByteArray input = text.isNull() ? bytes : Cp936::encode(text);
    QCOMPARE(Cp936::decode(input), decoded);
}
