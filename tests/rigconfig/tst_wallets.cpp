/*
 * Tests the wallet address checks of WalletCheck and the BLAKE-256 hash behind one of them, mostly
 * with data rows. Hashes are compared with published digests and the encoders of TestAddresses
 * with published addresses, so that a failing wallet row points at the check rather than at the
 * tools that built its address. wallets_data() fills one table through mainRow(), secondRow() and
 * accountRow(), and wallets() passes each row to the function its Check value names. Many refused
 * rows are right in all but one point, such as a foreign version byte under a correct checksum, so
 * that a single rule has to catch them.
 */
#include "tst_wallets.h"

#include "rigconfig/blake256.h"
#include "rigconfig/walletcheck.h"
#include "support/testaddresses.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using namespace TestAddresses;

// One character at `index` replaced by the next character of the alphabet it
// is from, so the text stays well formed and only a checksum can tell.
QString changed(QString text, qsizetype index)
{
    // The index must lie inside the text. The sets are tried in the order below, so a digit moves
    // along the hex set even in a Base58 text: '7' becomes '8' and '9' becomes 'a'. A letter such
    // as 'S' is in neither hex set and becomes 'T' through Alphabet.
    const QChar c = text[index];
    const QByteArray hexLower = "0123456789abcdef0"_ba;
    const QByteArray hexUpper = "0123456789ABCDEF0"_ba;
    // Each set ends with its first character again. indexOf() finds the first place of a
    // character, so at + 1 stays inside the set even for the last one of the alphabet.
    for (const QByteArray& set : {hexLower, hexUpper, Alphabet + '1'}) {
        const qsizetype at = set.indexOf(char(c.unicode()));
        // The cast to char keeps only the low eight bits: U+0161 would pass for 'a' (0x61) without
        // the range test.
        if (at >= 0 && c.unicode() < 128) {
            text[index] = QLatin1Char(set[at + 1]);
            return text;
        }
    }
    // Reached for a character in none of the sets. 'x' itself is in Alphabet and handled above, so
    // this replacement differs from what was there.
    text[index] = u'x';
    return text;
}

// Needs the index of a letter: a digit has no case and comes back unchanged, which would leave a
// valid address in a row that expects a refusal. The callers therefore search for a letter first
// or use a position known to hold one.
QString flipCase(QString text, qsizetype index)
{
    const QChar c = text[index];
    text[index] = c.isUpper() ? c.toLower() : c.toUpper();
    return text;
}

// Picks the function under test for a row. It travels through the table as an int, since the
// "check" column is declared as int, and wallets() casts it back.
enum class Check { Main, Second, Account };

// The order of the values must match the columns added in wallets_data(): check, coin, address,
// valid. The wrappers below put the coin or "account" in front of the name, so the same name can
// serve several coins.
void row(const QString& name, Check check, const QString& coin, const QString& address, bool valid)
{
    QTest::newRow(qPrintable(name)) << int(check) << coin << address << valid;
}

void mainRow(const QString& name, const QString& coin, const QString& address, bool valid)
{
    row(coin + u": "_s + name, Check::Main, coin, address, valid);
}

void secondRow(const QString& name, const QString& coin, const QString& address, bool valid)
{
    row(coin + u": "_s + name, Check::Second, coin, address, valid);
}

// Account names belong to no coin, so the coin stays empty and wallets() does not pass it on.
void accountRow(const QString& name, const QString& text, bool valid)
{
    row(u"account: "_s + name, Check::Account, QString(), text, valid);
}

// 61440 times 'a', a character that is a hex digit, a Base58 digit and allowed in an account name.
// The characters alone give no reason to refuse it, so the length or the missing prefix has to.
const QString LongText = QString(60 * 1024, u'a');

// Returns the 32 raw bytes of a single BLAKE-256 pass, not hex. The digest test turns them into
// hex, and a DCR row takes the first four as a checksum that was hashed once too few.
QByteArray blake256(const QByteArray& data)
{
    // The hash reads the bytes in place through a pointer and a length, so zero bytes within the
    // message count like any others.
    const Blake256::Digest digest =
        Blake256::hash({reinterpret_cast<const std::uint8_t*>(data.data()), std::size_t(data.size())});
    // This QByteArray constructor copies the bytes, which is needed because the digest is a local
    // that ends with the function.
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

} // namespace

// The hashes the checks use are there in this Qt (Qt 6.4 has no
// QCryptographicHash::supportsAlgorithm: each must give its known digest).
void WalletCheckTest::hashesAtHand()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // supportsAlgorithm() exists from Qt 6.5 on. The digests below run on every version, so an
    // older Qt is still tested.
    QVERIFY(QCryptographicHash::supportsAlgorithm(QCryptographicHash::Sha256));
    QVERIFY(QCryptographicHash::supportsAlgorithm(QCryptographicHash::Keccak_256));
    QVERIFY(QCryptographicHash::supportsAlgorithm(QCryptographicHash::Blake2b_256));
#endif
    // Shared by the three comparisons, so that each one differs only in its message and algorithm.
    const auto hex = [](const QByteArray& data, QCryptographicHash::Algorithm algorithm) {
        return QCryptographicHash::hash(data, algorithm).toHex();
    };
    QCOMPARE(hex("abc"_ba, QCryptographicHash::Sha256),
             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_ba);
    // Keccak-256, not SHA3-256 (a7ffc6f8...).
    QCOMPARE(hex(QByteArray(), QCryptographicHash::Keccak_256),
             "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"_ba);
    // The algorithm with a 256-bit result is its own variant of BLAKE2b and not a longer digest
    // cut short, so the SC checksum depends on exactly this one.
    QCOMPARE(hex(QByteArray(), QCryptographicHash::Blake2b_256),
             "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"_ba);
}

// The lengths are chosen around the 64-byte block. Padding takes at least one byte and the message
// length another eight, so up to 55 bytes fit into one block.
void WalletCheckTest::blake256Digests_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    // From the BLAKE submission's own examples: one block, and two blocks.
    QTest::newRow("one byte 0x00") << QByteArray(1, '\0')
                                   << "0ce8d4ef4dd7cd8d62dfded9d4edb0a774ae6a41929a74da23109e8f11139c87"_ba;
    // 72 bytes fill one block and leave 8 for the second, so the state has to be carried from
    // block to block.
    QTest::newRow("72 zero bytes") << QByteArray(72, '\0')
                                   << "d419bad32d504fb7d44d460c42c5593fe544fa4c135dec31e21bd9abdcc22d41"_ba;
    // Published digests of texts (Decred's dcrd tests its chain hash with
    // them): the empty message, one block, a second block of padding only
    // (56 bytes), two and three blocks.
    QTest::newRow("empty") << QByteArray()
                           << "716f6e863f744b9ac22c97ec7b76ea5f5908bc5b2f67c61510bfc4751384ea7a"_ba;
    QTest::newRow("abc") << "abc"_ba
                         << "1833a9fa7cf4086bd5fda73da32e5a1d75b4c3f89d5c436369f9d78bb2da5c28"_ba;
    QTest::newRow("43 bytes") << "The quick brown fox jumps over the lazy dog"_ba
                              << "7576698ee9cad30173080678e5965916adbb11cb5245d386bf1ffda1cb26c9d7"_ba;
    // 56 + 1 + 8 = 65 bytes, one more than a block holds. The message ends in the first block and
    // the length goes into a second one that has no message bytes, a case of its own in BLAKE.
    QTest::newRow("56 bytes") << "How can you write a big system without C++?  -Paul Glick"_ba
                              << "2e0eff918940b01eea9539a02212f33ee84f77fab201f4287aa6167e4a1ed043"_ba;
    QTest::newRow("58 bytes") << "The days of the digital watch are numbered.  -Tom Stoppard"_ba
                              << "207d06b205bfb359df91b48b6fd8aa6e4798b712d1cc5e91a254da9cef8684a3"_ba;
    QTest::newRow("88 bytes")
        << "There is no reason for any individual to have a computer in their home. -Ken Olsen, 1977"_ba
        << "8ff699b5ac7687c82600e89d0ff6cfa87e7179759184386971feb76fbae9975f"_ba;
    // 132 + 9 = 141 bytes need three blocks: two full ones and a last one with 4 message bytes.
    QTest::newRow("132 bytes")
        << "The fugacity of a constituent in a mixture of gases at a given temperature is "
           "proportional to its mole fraction.  Lewis-Randall Rule"_ba
        << "496f7063f8bd479bf54e9d87e9ba53e277839ac7fdaecc5105f2879b58ee562f"_ba;
}

// BLAKE-256 (the original BLAKE, Decred's checksum) against published digests.
void WalletCheckTest::blake256Digests()
{
    // The message is raw bytes while the expected digest is hex text, so only the result is
    // converted before the comparison.
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(blake256(message).toHex(), digest);
}

// The test's encoders give addresses published elsewhere.
void WalletCheckTest::helpersEncodeKnownAddresses()
{
    // Bitcoin's genesis block address: version 0 + its public key hash.
    QCOMPARE(base58Check(QByteArray::fromHex("0062e907b15cbf27d5425399ebf6f0fb50ebb88f18")),
             u"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa"_s);
    // EIP-55 carries its checksum in the case of the letters, so this comparison must keep case. A
    // wrong Keccak variant in the encoder would show here as differing capitals.
    QCOMPARE(eip55(QByteArray::fromHex("5aaeb6053f3e94c9b9a09f33669435e7ef1beaed")),
             u"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"_s);
    // Decred: a P2PKH address of dcrd's address tests (hash 2789d58c...), and
    // the Decred organisation's P2SH address (its script hash f5916158...)
    // that dcrd's mainnet parameters name.
    QCOMPARE(decredAddress(QByteArray::fromHex("073f"),
                           QByteArray::fromHex("2789d58cfa0957d206f025c2af056fc8a77cebb0")),
             u"DsUZxxoHJSty8DCfwfartwTYbuhmVct7tJu"_s);
    QCOMPARE(decredAddress(QByteArray::fromHex("071a"),
                           QByteArray::fromHex("f5916158e3e2c4551c1796708db8367207ed13bb")),
             u"Dcur2mcGjmENx4DhNqDctW5wJCVyT3Qeqkx"_s);
    // Sia's void address: 32 zero bytes and its checksum.
    QCOMPARE(siaAddress(QByteArray(32, '\0')),
             u"000000000000000000000000000000000000000000000000000000000000000089eb0d6a8a69"_s);
    // The shapes: prefixes and lengths as the coins publish them.
    const QString zec = base58Check(QByteArray::fromHex("1cb8") + bytes(20, 0, 0));
    // A fixed prefix and length must hold for the whole range of hashes. The zero hash gives the
    // smallest number for a version and the 0xFF hash the largest, so the shapes below are tried
    // at one end or the other.
    QVERIFY2(zec.startsWith(u"t1") && zec.size() == 35, qPrintable(zec));
    const QString zec3 = base58Check(QByteArray::fromHex("1cbd") + bytes(20, 0xFF, 0));
    QVERIFY2(zec3.startsWith(u"t3") && zec3.size() == 35, qPrintable(zec3));
    // A char plus a QByteArray puts one byte in front of the array; it is no sum of numbers.
    // Version 38 therefore becomes the first of 21 bytes, before the checksum is added.
    const QString btg = base58Check(char(38) + bytes(20, 0, 0));
    QVERIFY2(btg.startsWith(u'G') && btg.size() == 34, qPrintable(btg));
    const QString btgA = base58Check(char(23) + bytes(20, 0xFF, 0));
    QVERIFY2(btgA.startsWith(u'A') && btgA.size() == 34, qPrintable(btgA));
    // Monero encodes each 8 bytes as 11 characters. 1 network byte, 64 key bytes and 4 checksum
    // bytes make 69: eight full blocks give 88 characters, the 5 bytes left give 7, together 95.
    const QString xmr = moneroAddress(18, bytes(64, 0, 0));
    QVERIFY2(xmr.startsWith(u'4') && xmr.size() == 95, qPrintable(xmr));
    const QString sub = moneroAddress(42, bytes(64, 0xFF, 0));
    QVERIFY2(sub.startsWith(u'8') && sub.size() == 95, qPrintable(sub));
    const QString etp = base58Check(char(50) + bytes(20, 0, 0));
    QVERIFY2(etp.startsWith(u'M') && etp.size() == 34, qPrintable(etp));
    const QString etpFF = base58Check(char(50) + bytes(20, 0xFF, 0));
    QVERIFY2(etpFF.startsWith(u'M') && etpFF.size() == 34, qPrintable(etpFF));
    // 2 prefix bytes, 20 hash bytes and 4 checksum bytes, 26 in all, come out as 35 characters for
    // both Decred prefixes.
    const QString ds = decredAddress(QByteArray::fromHex("073f"), bytes(20, 0, 0));
    QVERIFY2(ds.startsWith(u"Ds") && ds.size() == 35, qPrintable(ds));
    const QString dc = decredAddress(QByteArray::fromHex("071a"), bytes(20, 0xFF, 0));
    QVERIFY2(dc.startsWith(u"Dc") && dc.size() == 35, qPrintable(dc));
}

// Builds the rows for wallets(), coin by coin, then the coins a check must not know, the account
// names, and last the empty and very long texts. An address built for one coin is used again as a
// foreign address for another, so the order of the locals matters.
void WalletCheckTest::wallets_data()
{
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    // ZEC: Base58Check, version 0x1CB8 (t1) or 0x1CBD (t3), 20-byte hash.
    const QByteArray t1 = QByteArray::fromHex("1cb8");
    const QByteArray t3 = QByteArray::fromHex("1cbd");
    // The base for the broken ZEC addresses below. It has 35 characters, so index 34 is its last
    // one.
    const QString zec = base58Check(t1 + bytes(20, 1, 7));
    mainRow(u"t1"_s, u"ZEC"_s, zec, true);
    mainRow(u"t1 zero hash"_s, u"ZEC"_s, base58Check(t1 + bytes(20, 0, 0)), true);
    mainRow(u"t1 0xFF hash"_s, u"ZEC"_s, base58Check(t1 + bytes(20, 0xFF, 0)), true);
    mainRow(u"t3"_s, u"ZEC"_s, base58Check(t3 + bytes(20, 200, 13)), true);
    mainRow(u"one character changed"_s, u"ZEC"_s, changed(zec, 17), false);
    mainRow(u"last character changed"_s, u"ZEC"_s, changed(zec, 34), false);
    // The search starts at 2 to leave the "t1" alone: the flipped letter then sits behind the
    // prefix and cannot be refused because of it.
    mainRow(u"case of one letter changed"_s, u"ZEC"_s,
            flipCase(zec, zec.indexOf(QRegularExpression(u"[a-km-zA-HJ-NP-Z]"_s), 2)), false);
    // '0' takes the place of character 10 and the length stays 35, so the length cannot be what
    // refuses it.
    mainRow(u"a character outside Base58"_s, u"ZEC"_s, zec.first(10) + u'0' + zec.sliced(11), false);
    // bitcoinBase58() encodes the bytes as they are, while base58Check() adds the checksum itself.
    // Four zero bytes stand where the checksum belongs, so the version and the number of bytes are
    // still right.
    mainRow(u"checksum wrong"_s, u"ZEC"_s, bitcoinBase58(t1 + bytes(20, 1, 7) + QByteArray(4, '\0')), false);
    // From here on some rows carry a correct checksum over a wrong content. A check that verified
    // the checksum and skipped the version would accept them.
    mainRow(u"testnet version tm, checksum right"_s, u"ZEC"_s,
            base58Check(QByteArray::fromHex("1d25") + bytes(20, 1, 7)), false);
    mainRow(u"version 0x1CB9, checksum right"_s, u"ZEC"_s,
            base58Check(QByteArray::fromHex("1cb9") + bytes(20, 1, 7)), false);
    mainRow(u"shielded z address shape"_s, u"ZEC"_s, u"zc"_s + zec.sliced(2), false);
    // One byte too many under a correct checksum: the payload length is a rule apart from the
    // checksum.
    mainRow(u"21-byte hash, checksum right"_s, u"ZEC"_s, base58Check(t1 + bytes(21, 1, 7)), false);
    mainRow(u"one character short"_s, u"ZEC"_s, zec.chopped(1), false);
    mainRow(u"one character long"_s, u"ZEC"_s, zec + u'1', false);
    // The checks do not trim. A blank at either end makes an otherwise valid address wrong, so a
    // caller that takes typed text has to remove blanks first.
    mainRow(u"blank in front"_s, u"ZEC"_s, u' ' + zec, false);
    mainRow(u"blank behind"_s, u"ZEC"_s, zec + u' ', false);
    mainRow(u"a BTG address"_s, u"ZEC"_s, base58Check(char(38) + bytes(20, 1, 7)), false);

    // BTG: Base58Check, version 38 (G) or 23 (A), 20-byte hash.
    const QString btg = base58Check(char(38) + bytes(20, 3, 11));
    mainRow(u"G"_s, u"BTG"_s, btg, true);
    mainRow(u"G zero hash"_s, u"BTG"_s, base58Check(char(38) + bytes(20, 0, 0)), true);
    mainRow(u"A"_s, u"BTG"_s, base58Check(char(23) + bytes(20, 90, 5)), true);
    mainRow(u"A 0xFF hash"_s, u"BTG"_s, base58Check(char(23) + bytes(20, 0xFF, 0)), true);
    mainRow(u"one character changed"_s, u"BTG"_s, changed(btg, 20), false);
    mainRow(u"last character changed"_s, u"BTG"_s, changed(btg, 33), false);
    mainRow(u"checksum wrong"_s, u"BTG"_s, bitcoinBase58(char(38) + bytes(20, 3, 11) + QByteArray(4, '\xFF')),
            false);
    // Bitcoin's own addresses have the same layout and the same kind of checksum as BTG's, so only
    // the version byte tells the coins apart.
    mainRow(u"Bitcoin version 0, checksum right"_s, u"BTG"_s, base58Check(char(0) + bytes(20, 3, 11)), false);
    mainRow(u"Bitcoin version 5, checksum right"_s, u"BTG"_s, base58Check(char(5) + bytes(20, 3, 11)), false);
    mainRow(u"version 39, checksum right"_s, u"BTG"_s, base58Check(char(39) + bytes(20, 3, 11)), false);
    mainRow(u"one character short"_s, u"BTG"_s, btg.chopped(1), false);
    mainRow(u"one character long"_s, u"BTG"_s, btg + u'z', false);
    mainRow(u"a ZEC address"_s, u"BTG"_s, zec, false);

    // ETH and ETC: 0x + 40 hex digits, mixed case as EIP-55 says.
    const QStringList eip55Examples = {
        u"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"_s, u"0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359"_s,
        u"0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB"_s, u"0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb"_s};
    // ETH and ETC share one address format, so both get the same rows. An address valid for one is
    // valid for the other.
    for (const QString& coin : {u"ETH"_s, u"ETC"_s}) {
        for (int i = 0; i < eip55Examples.size(); ++i) {
            const QString& example = eip55Examples[i];
            const QString n = QString::number(i + 1);
            mainRow(u"EIP-55 example "_s + n, coin, example, true);
            // Letters all in one case carry no EIP-55 checksum and are accepted as they are. The
            // "0x" is put back by hand because toUpper() on the whole text would also give "0X",
            // which is refused further down.
            mainRow(u"EIP-55 example "_s + n + u" all lower"_s, coin, u"0x"_s + example.sliced(2).toLower(),
                    true);
            mainRow(u"EIP-55 example "_s + n + u" all upper"_s, coin, u"0x"_s + example.sliced(2).toUpper(),
                    true);
            // In the first example index 2 is '5' and index 3 is 'a', so 'a' becomes 'A'. The text
            // stays mixed case, which makes the checksum apply, and it no longer fits.
            const qsizetype letter = example.indexOf(QRegularExpression(u"[a-fA-F]"_s), 2);
            mainRow(u"EIP-55 example "_s + n + u" case of a letter changed"_s, coin,
                    flipCase(example, letter), false);
        }
        const QString own = eip55(bytes(20, 0x5A, 29));
        mainRow(u"EIP-55 from fixed bytes"_s, coin, own, true);
        mainRow(u"EIP-55 from 0xFF bytes"_s, coin, eip55(bytes(20, 0xFF, 0)), true);
        // '9' is left out of the search because changed() would turn it into the letter 'a'. A
        // digit that becomes another digit leaves the letters and their case alone, so only the
        // hash behind the case pattern can show the change.
        mainRow(u"EIP-55 digit changed"_s, coin, changed(own, own.indexOf(QRegularExpression(u"[0-8]"_s), 2)),
                false);
        // 40 digits without a letter have no case to check, so the address is valid without a
        // checksum.
        mainRow(u"digits only"_s, coin, u"0x"_s + u"1234567890"_s.repeated(4), true);
        mainRow(u"mixed case, not EIP-55"_s, coin, u"0xaBcDeF"_s + u"0"_s.repeated(34), false);
        mainRow(u"upper-case 0X"_s, coin, u"0X"_s + eip55Examples[0].sliced(2).toLower(), false);
        mainRow(u"no 0x"_s, coin, eip55Examples[0].sliced(2).toLower(), false);
        // Lower case takes the checksum out of play here and in the next row, so the count of
        // digits alone decides.
        mainRow(u"39 digits"_s, coin, eip55Examples[0].chopped(1).toLower(), false);
        mainRow(u"41 digits"_s, coin, eip55Examples[0].toLower() + u'0', false);
        mainRow(u"a letter past f"_s, coin, u"0x"_s + u"g"_s + u"0"_s.repeated(39), false);
        mainRow(u"blank behind"_s, coin, eip55Examples[0] + u' ', false);
        mainRow(u"blank in front"_s, coin, u' ' + eip55Examples[0], false);
    }

    // ETP: Base58Check, version 50 (M), 20-byte hash, double SHA-256.
    const QString etp = base58Check(char(50) + bytes(20, 8, 3));
    // The Metaverse foundation's address, as Metaverse's mainnet information
    // page publishes it.
    const QString etpFoundation = u"MSCHL3unfVqzsZbRVCJ3yVp7RgAmXiuGN3"_s;
    mainRow(u"M"_s, u"ETP"_s, etp, true);
    mainRow(u"M zero hash"_s, u"ETP"_s, base58Check(char(50) + bytes(20, 0, 0)), true);
    mainRow(u"M 0xFF hash"_s, u"ETP"_s, base58Check(char(50) + bytes(20, 0xFF, 0)), true);
    mainRow(u"foundation address"_s, u"ETP"_s, etpFoundation, true);
    // The character right after the 'M', one in the middle and the last of 34. The last ones
    // mostly reflect the checksum, the early ones the hash.
    for (const qsizetype at : {qsizetype(1), qsizetype(16), qsizetype(33)}) {
        const QString n = QString::number(at);
        mainRow(u"character "_s + n + u" changed"_s, u"ETP"_s, changed(etp, at), false);
        mainRow(u"foundation address, character "_s + n + u" changed"_s, u"ETP"_s, changed(etpFoundation, at),
                false);
    }
    mainRow(u"foundation address, case of a letter changed"_s, u"ETP"_s, flipCase(etpFoundation, 2), false);
    mainRow(u"checksum wrong"_s, u"ETP"_s, bitcoinBase58(char(50) + bytes(20, 8, 3) + QByteArray(4, '\0')),
            false);
    mainRow(u"version 51, checksum right"_s, u"ETP"_s, base58Check(char(51) + bytes(20, 8, 3)), false);
    mainRow(u"BTG version 38, checksum right"_s, u"ETP"_s, base58Check(char(38) + bytes(20, 8, 3)), false);
    mainRow(u"21-byte hash, checksum right"_s, u"ETP"_s, base58Check(char(50) + bytes(21, 8, 3)), false);
    mainRow(u"a 0 in it"_s, u"ETP"_s, etp.first(5) + u'0' + etp.sliced(6), false);
    mainRow(u"an O in it"_s, u"ETP"_s, etp.first(5) + u'O' + etp.sliced(6), false);
    mainRow(u"an I in it"_s, u"ETP"_s, etp.first(5) + u'I' + etp.sliced(6), false);
    mainRow(u"an l in it"_s, u"ETP"_s, etp.first(5) + u'l' + etp.sliced(6), false);
    // 'é' is U+00E9, beyond ASCII, and must not be mapped to a Base58 digit when the text is
    // narrowed to bytes.
    mainRow(u"a non-ASCII letter in it"_s, u"ETP"_s, etp.first(5) + u'é' + etp.sliced(6), false);
    mainRow(u"N in front"_s, u"ETP"_s, u'N' + etp.sliced(1), false);
    mainRow(u"33 characters"_s, u"ETP"_s, etp.chopped(1), false);
    mainRow(u"35 characters"_s, u"ETP"_s, etp + u'z', false);
    // The blank replaces the last character, so the length is still 34 and the blank itself has to
    // be refused, unlike in the ZEC rows above.
    mainRow(u"blank behind"_s, u"ETP"_s, etp.chopped(1) + u' ', false);

    // XMR: Monero block Base58, network byte 18 or 42, keys, Keccak checksum.
    const QByteArray keys = bytes(64, 17, 37);
    // The characters fall into blocks of 11 with the last one from index 88 to 94. Index 50 below
    // lies in a full block, index 91 in the short one.
    const QString xmr = moneroAddress(18, keys);
    mainRow(u"standard address"_s, u"XMR"_s, xmr, true);
    mainRow(u"standard address, zero keys"_s, u"XMR"_s, moneroAddress(18, bytes(64, 0, 0)), true);
    mainRow(u"standard address, 0xFF keys"_s, u"XMR"_s, moneroAddress(18, bytes(64, 0xFF, 0)), true);
    mainRow(u"subaddress"_s, u"XMR"_s, moneroAddress(42, bytes(64, 250, 3)), true);
    mainRow(
        u"Monero general fund"_s, u"XMR"_s,
        u"44AFFq5kSiGBoZ4NMDwYtN18obc8AemS33DBLWs3H7otXft3XjrpDtQGv7SqSsaBYBb98uNbr2VBBEt7f2wfn3RVGQBEP3A"_s,
        true);
    mainRow(u"one character changed"_s, u"XMR"_s, changed(xmr, 50), false);
    mainRow(u"character in the last block changed"_s, u"XMR"_s, changed(xmr, 91), false);
    mainRow(u"checksum wrong"_s, u"XMR"_s, moneroAddress(18, keys, false), false);
    mainRow(u"testnet network byte 53, checksum right"_s, u"XMR"_s, moneroAddress(53, keys), false);
    mainRow(u"network byte 24, checksum right"_s, u"XMR"_s, moneroAddress(24, keys), false);
    // 8 more bytes make 77 in all: nine full blocks and 5 bytes, so 99 + 7 = 106 characters. The
    // checksum is right, yet this kind of address is not accepted.
    mainRow(u"integrated address, 106 characters"_s, u"XMR"_s, moneroAddress(19, keys + bytes(8, 1, 1)),
            false);
    mainRow(u"94 characters"_s, u"XMR"_s, xmr.chopped(1), false);
    mainRow(u"96 characters"_s, u"XMR"_s, xmr + u'1', false);
    mainRow(u"a 0 in it"_s, u"XMR"_s, xmr.first(30) + u'0' + xmr.sliced(31), false);
    // Eleven times 'z' is 58^11 - 1, about 2.5e19, which is more than the 1.8e19 that 8 bytes can
    // hold. The decoder has to notice this instead of wrapping round.
    mainRow(u"full blocks overflow"_s, u"XMR"_s, u"z"_s.repeated(95), false);
    // The first 88 characters are valid. Seven times 'z' is about 2.2e12, twice what the 5 bytes
    // of the last block can hold (2^40, about 1.1e12).
    mainRow(u"last block overflows"_s, u"XMR"_s, xmr.first(88) + u"zzzzzzz"_s, false);
    // Harder than the rows of 'z': the block's value is raised by exactly what a wrapping decoder
    // drops. Such a decoder would get the right bytes back and find the checksum correct, so only
    // a range check on the block refuses these.
    const QString fullOver = moneroOverflow(18, keys, 0);
    const QString lastOver = moneroOverflow(18, keys, 8);
    // With any other length the two rows would be refused for that and would prove nothing about
    // the overflow. A failure here ends the function before they are added.
    QVERIFY(fullOver.size() == 95 && lastOver.size() == 95);
    mainRow(u"first block 2^64 over its value"_s, u"XMR"_s, fullOver, false);
    mainRow(u"last block 2^40 over its value"_s, u"XMR"_s, lastOver, false);
    mainRow(u"blank behind"_s, u"XMR"_s, xmr.chopped(1) + u' ', false);
    mainRow(u"an ETH address"_s, u"XMR"_s, eip55Examples[0], false);

    // SC: 32-byte unlock hash + 6 bytes of its BLAKE2b-256, in hex.
    const QString sc = siaAddress(bytes(32, 44, 19));
    secondRow(u"lower-case hex"_s, u"SC"_s, sc, true);
    // Case carries no meaning in this format, unlike in EIP-55, so both spellings are valid.
    secondRow(u"upper-case hex"_s, u"SC"_s, sc.toUpper(), true);
    secondRow(u"void address"_s, u"SC"_s,
              u"000000000000000000000000000000000000000000000000000000000000000089eb0d6a8a69"_s, true);
    secondRow(u"0xFF unlock hash"_s, u"SC"_s, siaAddress(bytes(32, 0xFF, 0)), true);
    secondRow(u"one digit changed"_s, u"SC"_s, changed(sc, 10), false);
    secondRow(u"checksum digit changed"_s, u"SC"_s, changed(sc, 75), false);
    secondRow(u"checksum zero"_s, u"SC"_s, sc.first(64) + u"000000000000"_s, false);
    secondRow(u"74 digits"_s, u"SC"_s, sc.chopped(2), false);
    secondRow(u"78 digits"_s, u"SC"_s, sc + u"00"_s, false);
    // An odd number of digits cannot be split into bytes, a different case from the 74 digits
    // above, which make 37 whole bytes.
    secondRow(u"75 digits"_s, u"SC"_s, sc.chopped(1), false);
    secondRow(u"a letter past f"_s, u"SC"_s, sc.first(10) + u'g' + sc.sliced(11), false);
    secondRow(u"0x in front"_s, u"SC"_s, u"0x"_s + sc, false);
    secondRow(u"blank behind"_s, u"SC"_s, sc + u' ', false);

    // DCR: Base58 of prefix 07 3F (Ds) or 07 1A (Dc) + 20-byte hash + the
    // first four bytes of BLAKE-256 twice.
    const QByteArray ds = QByteArray::fromHex("073f");
    const QByteArray dc = QByteArray::fromHex("071a");
    const QString dcr = decredAddress(ds, bytes(20, 4, 17));
    // Published addresses: one of dcrd's address tests and the Decred
    // organisation's address in dcrd's mainnet parameters.
    const QString dcrPublished = u"DsUZxxoHJSty8DCfwfartwTYbuhmVct7tJu"_s;
    const QString dcrOrganisation = u"Dcur2mcGjmENx4DhNqDctW5wJCVyT3Qeqkx"_s;
    secondRow(u"Ds"_s, u"DCR"_s, dcr, true);
    secondRow(u"Ds zero hash"_s, u"DCR"_s, decredAddress(ds, bytes(20, 0, 0)), true);
    secondRow(u"Dc 0xFF hash"_s, u"DCR"_s, decredAddress(dc, bytes(20, 0xFF, 0)), true);
    secondRow(u"dcrd's Ds"_s, u"DCR"_s, dcrPublished, true);
    secondRow(u"Decred organisation's Dc"_s, u"DCR"_s, dcrOrganisation, true);
    // The first character behind the "Ds" or "Dc", one in the middle and the last of 35, for a
    // built address and both published ones.
    for (const qsizetype at : {qsizetype(2), qsizetype(18), qsizetype(34)}) {
        const QString n = QString::number(at);
        secondRow(u"character "_s + n + u" changed"_s, u"DCR"_s, changed(dcr, at), false);
        secondRow(u"dcrd's Ds, character "_s + n + u" changed"_s, u"DCR"_s, changed(dcrPublished, at), false);
        secondRow(u"Decred organisation's Dc, character "_s + n + u" changed"_s, u"DCR"_s,
                  changed(dcrOrganisation, at), false);
    }
    secondRow(u"dcrd's Ds, case of a letter changed"_s, u"DCR"_s, flipCase(dcrPublished, 3), false);
    secondRow(u"checksum wrong"_s, u"DCR"_s, decredAddress(ds, bytes(20, 4, 17), false), false);
    // Same prefix and hash, but the checksum is made the way ZEC and BTG make theirs. It has the
    // right size and must still be refused.
    secondRow(u"double SHA-256 checksum"_s, u"DCR"_s, base58Check(ds + bytes(20, 4, 17)), false);
    // BLAKE-256 run once instead of twice: the right hash function with the wrong number of
    // passes.
    secondRow(u"single BLAKE-256 checksum"_s, u"DCR"_s,
              bitcoinBase58(ds + bytes(20, 4, 17) + blake256(ds + bytes(20, 4, 17)).first(4)), false);
    secondRow(u"testnet Ts, checksum right"_s, u"DCR"_s,
              decredAddress(QByteArray::fromHex("0f21"), bytes(20, 4, 17)), false);
    secondRow(u"mainnet De (ed25519), checksum right"_s, u"DCR"_s,
              decredAddress(QByteArray::fromHex("071f"), bytes(20, 4, 17)), false);
    secondRow(u"mainnet DS (Schnorr), checksum right"_s, u"DCR"_s,
              decredAddress(QByteArray::fromHex("0701"), bytes(20, 4, 17)), false);
    secondRow(u"prefix 07 3E, checksum right"_s, u"DCR"_s,
              decredAddress(QByteArray::fromHex("073e"), bytes(20, 4, 17)), false);
    // The checksum covers whatever payload is given, so a hash one byte longer or shorter still
    // has a correct one and the size has to be checked.
    secondRow(u"21-byte hash, checksum right"_s, u"DCR"_s, decredAddress(ds, bytes(21, 4, 17)), false);
    secondRow(u"19-byte hash, checksum right"_s, u"DCR"_s, decredAddress(ds, bytes(19, 4, 17)), false);
    secondRow(u"Dk"_s, u"DCR"_s, u"Dk"_s + dcr.sliced(2), false);
    secondRow(u"lower-case ds"_s, u"DCR"_s, u"ds"_s + dcr.sliced(2), false);
    secondRow(u"34 characters"_s, u"DCR"_s, dcr.chopped(1), false);
    secondRow(u"36 characters"_s, u"DCR"_s, dcr + u'z', false);
    secondRow(u"a 0 in it"_s, u"DCR"_s, dcr.first(3) + u'0' + dcr.sliced(4), false);
    // The last character goes when the blank comes in front, so the text keeps 35 characters.
    secondRow(u"blank in front"_s, u"DCR"_s, u' ' + dcr.chopped(1), false);
    secondRow(u"an SC address"_s, u"DCR"_s, sc, false);

    // No wallet for coins mined with an account, or not known here.
    secondRow(u"an account"_s, u"LBC"_s, u"farm0001"_s, false);
    secondRow(u"an SC address"_s, u"LBC"_s, sc, false);
    secondRow(u"an account"_s, u"PASC"_s, u"farm0001"_s, false);
    secondRow(u"an SC address"_s, u"DOGE"_s, sc, false);
    // The two checks know different coins: a main coin is refused as a second coin even with a
    // valid address, and SC is refused as a main coin below.
    secondRow(u"an ETH address"_s, u"ETH"_s, eip55Examples[0], false);
    mainRow(u"a ZEC address"_s, u"DOGE"_s, zec, false);
    mainRow(u"an SC address"_s, u"SC"_s, sc, false);
    mainRow(u"a ZEC address"_s, QString(), zec, false);

    // cc pool accounts.
    accountRow(u"farm0001"_s, u"farm0001"_s, true);
    accountRow(u"one letter"_s, u"a"_s, true);
    accountRow(u"one digit"_s, u"7"_s, true);
    accountRow(u"dots, dashes, underscores"_s, u"Farm.rig-1_a"_s, true);
    // 32 characters is the longest name allowed; the next row is one over it.
    accountRow(u"32 characters"_s, u"a"_s.repeated(32), true);
    accountRow(u"33 characters"_s, u"a"_s.repeated(33), false);
    // Dot, dash and underscore are allowed inside a name, as "Farm.rig-1_a" shows, but not as its
    // first character.
    accountRow(u"_ first"_s, u"_farm"_s, false);
    accountRow(u"- first"_s, u"-farm"_s, false);
    accountRow(u". first"_s, u".farm"_s, false);
    accountRow(u"a blank inside"_s, u"farm 1"_s, false);
    accountRow(u"blank in front"_s, u" farm1"_s, false);
    accountRow(u"blank behind"_s, u"farm1 "_s, false);
    accountRow(u"@"_s, u"farm@1"_s, false);
    accountRow(u"/"_s, u"farm/1"_s, false);
    // Unicode counts these as letters and digits too, so a check built on
    // QChar::isLetterOrNumber() would let them through. Only ASCII ones are allowed.
    accountRow(u"Chinese"_s, u"矿工"_s, false);
    accountRow(u"accented letter"_s, u"färm"_s, false);
    accountRow(u"full-width digit"_s, u"farm１"_s, false);

    // Empty and 60 KiB values, for every check.
    for (const QString& coin : {u"ZEC"_s, u"BTG"_s, u"ETH"_s, u"ETC"_s, u"ETP"_s, u"XMR"_s}) {
        mainRow(u"empty"_s, coin, QString(), false);
        mainRow(u"60 KiB"_s, coin, LongText, false);
    }
    // These long texts start or look like a valid address, so a check that stops at the prefix or
    // the character set would be caught out.
    mainRow(u"60 KiB, t1 and Base58"_s, u"ZEC"_s, u"t1"_s + QString::fromLatin1(Alphabet).repeated(1060),
            false);
    mainRow(u"60 KiB, 0x and hex"_s, u"ETH"_s, u"0x"_s + u"aB"_s.repeated(30 * 1024), false);
    mainRow(u"60 KiB of z"_s, u"XMR"_s, u"z"_s.repeated(60 * 1024), false);
    // 647 × 95 = 61465 characters. Each stretch of 95 is valid by itself, so the length of the
    // whole has to be checked.
    mainRow(u"60 KiB, valid address repeated"_s, u"XMR"_s, xmr.repeated(647), false);
    for (const QString& coin : {u"SC"_s, u"DCR"_s, u"LBC"_s, u"PASC"_s}) {
        secondRow(u"empty"_s, coin, QString(), false);
        secondRow(u"60 KiB"_s, coin, LongText, false);
    }
    // 16 × 3840 = 61440 digits, an even number, so the text decodes as hex and fails only on its
    // size.
    secondRow(u"60 KiB of hex"_s, u"SC"_s, u"0123456789abcdef"_s.repeated(60 * 64), false);
    accountRow(u"empty"_s, QString(), false);
    accountRow(u"60 KiB"_s, LongText, false);
}

void WalletCheckTest::wallets()
{
    QFETCH(int, check);
    QFETCH(QString, coin);
    QFETCH(QString, address);
    QFETCH(bool, valid);
    // Stays false if a row carries a number outside Check, so a row that expects a valid address
    // would then fail.
    bool result = false;
    switch (Check(check)) {
    case Check::Main:
        result = WalletCheck::isMainWallet(coin, address);
        break;
    case Check::Second:
        result = WalletCheck::isSecondWallet(coin, address);
        break;
    case Check::Account:
        result = WalletCheck::isPoolAccount(address);
        break;
    }
    // The message is cut to 120 characters: enough for the longest address of ordinary size, 106
    // characters, while the 60 KiB rows do not flood the report.
    QVERIFY2(result == valid, qPrintable(address.left(120)));
}
