/*
 * Checks the wire format in both directions without sockets: bytes are parsed into status reports,
 * record items and line kinds, and commands are encoded and read back. Where a test has a partner
 * ending in _data, that one supplies the rows and the test fetches their columns by name, so a new
 * input needs just a row. The parsers get string_views, which own nothing, so the bytes behind
 * them have to live through the call. LineFramer keeps state between calls: its tests feed chunks
 * in order, then look at the lines handed out, the bytes still held and whether it refused.
 */
#include "tst_protocol.h"

#include "riglink/protocol.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QTest::addColumn and QFETCH pass the enum through the meta-type system; the macro has to stand
// at global scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(LineStart)

namespace {

// "name=value" for every field a report carries, sorted.
QStringList fieldsOf(const StatusReport& r)
{
    // Indexed by StatusField::Index, so the order has to follow that enum. A field added there
    // without a name here leaves a null pointer at the end of the array.
    static const char* const names[StatusField::Count] = {"miner",   "speed", "Shares", "Rejected",
                                                          "newtime", "delay", "GPU",    "coin",
                                                          "card",    "code",  "pcid",   "version"};
    QStringList out;
    // An absent field gives no entry, an empty one gives its name and the equals sign, as in
    // "code=", so the expected lists can tell the two apart.
    for (std::uint8_t field = 0; field < StatusField::Count; ++field) {
        if (const std::optional<QString> value = r.value(StatusField::Index(field)))
            out << QLatin1StringView(names[field]) + u'=' + *value;
    }
    // The order is by character code, capitals first: expected lists run GPU, Rejected, Shares,
    // card, code and so on, or the comparison fails though the fields are right.
    out.sort();
    return out;
}

QList<RecordItem> pairs(const QStringList& keysAndValues)
{
    QList<RecordItem> items;
    for (qsizetype i = 0; i + 1 < keysAndValues.size(); i += 2)
        items.append({keysAndValues[i], keysAndValues[i + 1]});
    return items;
}

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

void ProtocolTest::statusTags_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("full report")
        << "<矿工:rig-01><总算力:30.52><Shares:120><Rejected:1><运行时间:2:03><矿池延时:35ms>"
           "<GPU:GPU0[65℃,30.52Mh/s]><币种:ETH><KH:A><code:>{%pcid:PC-7F3A!%version:4.6.1!}"_ba
        << QStringList{u"GPU=GPU0[65℃,30.52Mh/s]"_s,
                       u"Rejected=1"_s,
                       u"Shares=120"_s,
                       u"card=A"_s,
                       u"code="_s,
                       u"coin=ETH"_s,
                       u"delay=35ms"_s,
                       u"miner=rig-01"_s,
                       u"newtime=2:03"_s,
                       u"pcid=PC-7F3A"_s,
                       u"speed=30.52"_s,
                       u"version=4.6.1"_s};
    QTest::newRow("dual values stored whole") << "<总算力:30.5|1200.25><Shares:120|45>"_ba
                                              << QStringList{u"Shares=120|45"_s, u"speed=30.5|1200.25"_s};
    QTest::newRow("colons inside a value") << "<运行时间:1:02:03>"_ba << QStringList{u"newtime=1:02:03"_s};
    QTest::newRow("missing > fills nothing") << "<矿工:rig-01"_ba << QStringList{};
    QTest::newRow("unclosed tag, the next one still counts")
        << "<矿工:rig-01<总算力:30>"_ba << QStringList{u"speed=30"_s};
    // Reading starts again at the inner <, and "b" has no colon, so it fills no field.
    QTest::newRow("< inside a value") << "<GPU:a<b>"_ba << QStringList{};
    QTest::newRow("< inside a long value")
        << "<GPU:GPU0[65℃,30.52Mh/s] GPU1<矿工:r><总算力:1>"_ba << QStringList{u"miner=r"_s, u"speed=1"_s};
    QTest::newRow("long values, the last one unclosed")
        << "<GPU:GPU0[65℃,30.52Mh/s]><矿工:GPU1[66℃,30.1Mh/s]"_ba
        << QStringList{u"GPU=GPU0[65℃,30.52Mh/s]"_s};
    QTest::newRow("first tag wins") << "<矿工:first><矿工:second>"_ba << QStringList{u"miner=first"_s};
    QTest::newRow("unclosed first, closed second")
        << "<矿工:lost<矿工:kept>"_ba << QStringList{u"miner=kept"_s};
    QTest::newRow("unknown tags and stray brackets skipped")
        << "<>< x ><温度:70><矿工:rig>"_ba << QStringList{u"miner=rig"_s};
    QTest::newRow("identity only") << "{%pcid:ABC!%version:4.6!}"_ba
                                   << QStringList{u"pcid=ABC"_s, u"version=4.6"_s};
    QTest::newRow("identity: first pcid wins, other keys skipped")
        << "{%mac:x!%pcid:A!%pcid:B!}"_ba << QStringList{u"pcid=A"_s};
    QTest::newRow("identity without closing brace") << "<矿工:r>{%pcid:ABC!"_ba << QStringList{u"miner=r"_s};
    QTest::newRow("identity not at the end") << "{%pcid:ABC!}<矿工:r>"_ba << QStringList{u"miner=r"_s};
    QTest::newRow("only the last brace part") << "{%version:1!}{%pcid:X!}"_ba << QStringList{u"pcid=X"_s};
    // Braces are legal in a miner name: the identity is still the part at the end.
    QTest::newRow("braces in the miner name")
        << "<矿工:brace{x}01><币种:ETH>{%pcid:P1!%version:2!}"_ba
        << QStringList{u"coin=ETH"_s, u"miner=brace{x}01"_s, u"pcid=P1"_s, u"version=2"_s};
    QTest::newRow("an item-like miner name is no identity")
        << "<矿工:a{%pcid:fake!}b>"_ba << QStringList{u"miner=a{%pcid:fake!}b"_s};
    QTest::newRow("identity before trailing blanks") << "<矿工:r>{%pcid:P!} \t"_ba
                                                     << QStringList{u"miner=r"_s, u"pcid=P"_s};
    // \xff is one bad byte and gives one replacement character; \xe7\x9f is the start of a
    // three-byte character and gives two, one for each byte. The blank after \xff also ends the
    // hex escape, which would otherwise take in the b as a digit.
    QTest::newRow("invalid UTF-8 becomes replacement characters")
        << "<矿工:a\xff b><币种:\xe7\x9f>"_ba
        << QStringList{u"coin="_s + QChar::ReplacementCharacter + QChar::ReplacementCharacter,
                       u"miner=a"_s + QChar::ReplacementCharacter + u" b"_s};
}

void ProtocolTest::statusTags()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, fields);
    QCOMPARE(fieldsOf(parseStatus(view(line))), fields);
    // The link tells lines it does not read in full from noise by this.
    QCOMPARE(hasStatusField(view(line)), !fields.isEmpty());
}

// An item runs from a % over the key to the first colon, then over the value to the first !. Text
// outside items is skipped, which lets whole command lines go through the same parser.
void ProtocolTest::recordItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("two items") << u"%wallet:0xabc!%mpool:星火广东!"_s
                               << QStringList{u"wallet"_s, u"0xabc"_s, u"mpool"_s, u"星火广东"_s};
    QTest::newRow("pool address with scheme and port")
        << u"%pool:stratum+tcp://eth.f2pool.com:8008!"_s
        << QStringList{u"pool"_s, u"stratum+tcp://eth.f2pool.com:8008"_s};
    // The value stops at "-a 1"; "-b 2!" has no % before it and is skipped up to the next item. A
    // value with ! in it cannot be carried whole, and encodeRecord refuses it.
    QTest::newRow("a value ends at its first !")
        << u"%senior:-a 1!-b 2!%ddig:1!"_s << QStringList{u"senior"_s, u"-a 1"_s, u"ddig"_s, u"1"_s};
    QTest::newRow("empty value") << u"%ddig:!"_s << QStringList{u"ddig"_s, QString()};
    QTest::newRow("last item without !") << u"%wallet:abc!%mpool:x"_s << QStringList{u"wallet"_s, u"abc"_s};
    QTest::newRow("key runs to the first colon") << u"%ab%c:d!"_s << QStringList{u"ab%c"_s, u"d"_s};
    QTest::newRow("coin switch payload") << u"<SD:7>{ %coin:ETC!%pool:鱼池ETC!}"_s
                                         << QStringList{u"coin"_s, u"ETC"_s, u"pool"_s, u"鱼池ETC"_s};
    QTest::newRow("no items") << u"hello: rig!"_s << QStringList{};
    // U+FEFF is a character here, not a byte order mark to drop.
    QTest::newRow("U+FEFF at the start of a key or value")
        << u"%\uFEFFk:\uFEFF!%k:\uFEFFv!"_s << QStringList{u"\uFEFFk"_s, u"\uFEFF"_s, u"k"_s, u"\uFEFFv"_s};
}

void ProtocolTest::recordItems()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    const QByteArray utf8 = text.toUtf8();
    // Both overloads, for UTF-8 bytes and for UTF-16 text, have to give the same items for a row.
    QCOMPARE(parseRecordItems(view(utf8)), pairs(items));
    QCOMPARE(parseRecordItems(QStringView(text)), pairs(items));
}

// Leading blanks are passed over and the next character decides: < for Status, % for Record,
// nothing left for Blank, and in these rows anything else for Noise.
void ProtocolTest::lineStarts_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineStart>("start");

    QTest::newRow("status") << "<矿工:r><总算力:1>"_ba << LineStart::Status;
    QTest::newRow("status after blanks") << " <矿工:r>"_ba << LineStart::Status;
    QTest::newRow("config") << "%wallet:a!%ddig:1!"_ba << LineStart::Record;
    QTest::newRow("config after blanks") << " \t%wallet:a!"_ba << LineStart::Record;
    QTest::newRow("percent signs without an item") << "%%%"_ba << LineStart::Record;
    QTest::newRow("empty") << ""_ba << LineStart::Blank;
    QTest::newRow("blanks") << " \t "_ba << LineStart::Blank;
    QTest::newRow("text") << "hello rig"_ba << LineStart::Noise;
    // Tag-like text after anything else is not a status line.
    QTest::newRow("tags after garbage") << "x<矿工:r><总算力:1>{%pcid:P!}"_ba << LineStart::Noise;
    QTest::newRow("identity alone") << "{%pcid:P!}"_ba << LineStart::Noise;
}

void ProtocolTest::lineStarts()
{
    QFETCH(QByteArray, line);
    QFETCH(LineStart, start);
    QCOMPARE(lineStart(view(line)), start);
}

void ProtocolTest::mergeLaterWins()
{
    StatusReport merged;
    const auto merge = [&](const QByteArray& line) {
        merged.merge(scanStatus(view(line)));
    };
    merge("<矿工:r1><总算力:10><GPU:GPU0[65℃,30.52Mh/s] GPU1[66℃,30.1Mh/s]><code:yjtzwk>{%pcid:P!}"_ba);
    // A shorter value reuses the longer one's buffer and must not keep its tail.
    merge("<总算力:20><Shares:5><GPU:GPU0[64℃]>"_ba);
    // An empty value is a value: an empty state code means "mining" and must win.
    merge("<code:>"_ba);
    // miner and pcid come from the first line alone and survive; speed goes from 10 to 20, Shares
    // is new from the second line, and code ends empty but present, which fieldsOf shows as
    // "code=".
    QCOMPARE(fieldsOf(merged), (QStringList{u"GPU=GPU0[64℃]"_s, u"Shares=5"_s, u"code="_s, u"miner=r1"_s,
                                            u"pcid=P"_s, u"speed=20"_s}));
}

void ProtocolTest::commandsRoundTrip()
{
    // The exact bytes are pinned first, because a round trip would still pass if encoder and
    // parser changed together. The coin switch has a blank after its opening brace, the config
    // record has none.
    QCOMPARE(encodeCommand(RigCommand::StartMining), "<SD:4>\n"_ba);
    QCOMPARE(encodeCommandWithRecord(RigCommand::SetConfig, {{u"a"_s, u"1"_s}}), "<SD:6>{%a:1!}\n"_ba);
    QCOMPARE(encodeCoinSwitch({{u"coin"_s, u"ETH"_s}}), "<SD:7>{ %coin:ETH!}\n"_ba);

    // Whatever can travel arrives as it was sent: colons, percent signs,
    // brackets and Chinese text inside values.
    const QList<RecordItem> items = pairs({u"miner"_s, u"矿机-01"_s, u"mnode"_s, u"eth.f2pool.com:8008"_s,
                                           u"senior"_s, u"-dcri 30 %x <y> {z"_s, u"ddig"_s, u"1"_s,
                                           u"weight"_s, QString(), u"mpool"_s, u"星火广东"_s});
    const std::optional<QByteArray> record = encodeRecord(items);
    QVERIFY(record);
    QVERIFY(!record->contains('\n'));
    QCOMPARE(parseRecordItems(view(*record)), items);
    for (const std::optional<QByteArray>& command :
         {encodeCommandWithRecord(RigCommand::SetConfig, items),
          encodeCommandWithRecord(RigCommand::Update, items), encodeCoinSwitch(items)}) {
        QVERIFY(command);
        QVERIFY(command->endsWith("}\n"));
        QCOMPARE(command->count('\n'), 1);
        QCOMPARE(parseRecordItems(view(*command)), items);
    }
}

void ProtocolTest::unsendableRecordsRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("! in value") << u"senior"_s << u"-a!b"_s;
    QTest::newRow("} in value") << u"wallet"_s << u"ab}c"_s;
    // Sent as it is, this value would end the line and let <SD:2> arrive as a line of its own.
    QTest::newRow("line feed in value") << u"senior"_s << u"-a\n<SD:2>"_s;
    QTest::newRow("carriage return in value") << u"senior"_s << u"-a\r"_s;
    QTest::newRow("colon in key") << u"a:b"_s << u"1"_s;
    QTest::newRow("! in key") << u"a!b"_s << u"1"_s;
    // The parser does read such a key back (see the row "key runs to the first colon"), but the
    // encoder refuses it all the same.
    QTest::newRow("% in key") << u"a%b"_s << u"1"_s;
    QTest::newRow("empty key") << QString() << u"1"_s;
}

void ProtocolTest::unsendableRecordsRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QList<RecordItem> items{{u"wallet"_s, u"0xabc"_s}, {key, value}};
    // The refused item stands second, so index 1 also shows that the good one before it is passed
    // over. One such item makes the encoders refuse the whole record instead of leaving the item
    // out.
    QCOMPARE(firstUnsendableItem(items), 1);
    QVERIFY(!encodeRecord(items));
    QVERIFY(!encodeCommandWithRecord(RigCommand::SetConfig, items));
    QVERIFY(!encodeCoinSwitch(items));
}

void ProtocolTest::framer_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("buffered");

    QTest::newRow("one line") << QByteArrayList{"abc\n"} << QByteArrayList{"abc"} << 0;
    QTest::newRow("CRLF") << QByteArrayList{"abc\r\n"} << QByteArrayList{"abc"} << 0;
    // CR ends one read and LF starts the next, and the CR must still go. What stays buffered is
    // "<总": one byte plus a three-byte character, 4 in all.
    QTest::newRow("split across reads, CR and LF apart")
        << QByteArrayList{"<矿工:", "rig>\r", "\n<总"} << QByteArrayList{"<矿工:rig>"} << 4;
    QTest::newRow("several lines in one read")
        << QByteArrayList{"a\nb\r\nc\n"} << QByteArrayList{"a", "b", "c"} << 0;
    QTest::newRow("empty lines") << QByteArrayList{"\n\r\n"} << QByteArrayList{"", ""} << 0;
    QTest::newRow("CR inside a line stays") << QByteArrayList{"a\rb\n"} << QByteArrayList{"a\rb"} << 0;
    QTest::newRow("no line end yet") << QByteArrayList{"abc"} << QByteArrayList{} << 3;
    QTest::newRow("character split between reads")
        << QByteArrayList{"\xe7", "\x9f\xbf\n"} << QByteArrayList{"\xe7\x9f\xbf"} << 0;
}

void ProtocolTest::framer()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, buffered);
    LineFramer framer;
    QByteArrayList got;
    // The line is copied inside the callback, since a string_view does not keep its bytes alive.
    for (const QByteArray& chunk : chunks)
        QVERIFY(framer.feed(view(chunk),
                            [&](std::string_view line) { got << QByteArray(line.data(), line.size()); }));
    QCOMPARE(got, lines);
    QCOMPARE(int(framer.buffered()), buffered);
}

void ProtocolTest::framerLimit_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("lineCount");

    // The limit of 16 counts the line without its end, so 16 bytes with LF or CRLF pass and 17
    // fail.
    const QByteArray full(16, 'x');
    QTest::newRow("exactly the limit") << QByteArrayList{full + "\n"} << true << 1;
    QTest::newRow("the limit and CRLF") << QByteArrayList{full + "\r\n"} << true << 1;
    QTest::newRow("one over") << QByteArrayList{full + "x\n"} << false << 0;
    QTest::newRow("one over across reads") << QByteArrayList{full.left(10), full.left(7), "\n"} << false << 0;
    // 10 + 8 = 18 bytes, more than 16 and a CR, so the refusal has to come without a line end.
    QTest::newRow("over before any line end") << QByteArrayList{full.left(10), full.left(8)} << false << 0;
    // The good line ahead of the long one is handed out by the same call that returns false, hence
    // a count of 1.
    QTest::newRow("lines before the long one arrive") << QByteArrayList{"ok\n" + full + full} << false << 1;
}

void ProtocolTest::framerLimit()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, ok);
    QFETCH(int, lineCount);
    LineFramer framer(16);
    int lines = 0;
    bool fed = true;
    for (const QByteArray& chunk : chunks)
        fed = framer.feed(view(chunk), [&](std::string_view) { ++lines; });
    QCOMPARE(fed, ok);
    QCOMPARE(framer.failed(), !ok);
    QCOMPARE(lines, lineCount);
    if (!ok) { // a failed framer takes nothing more
        QVERIFY(!framer.feed("a\n", [&](std::string_view) { ++lines; }));
        QCOMPARE(lines, lineCount);
    }
}

void ProtocolTest::framerMemoryStaysBounded()
{
    LineFramer framer; // the link's own limit, 64 KiB
    const QByteArray exact = QByteArray(qsizetype(MaxLineBytes), 'x') + "\r\n";
    int lines = 0;
    QVERIFY(framer.feed(view(exact), [&](std::string_view line) {
        ++lines;
        QCOMPARE(line.size(), MaxLineBytes);
    }));
    QCOMPARE(lines, 1);

    // A peer that never sends a line end: refused once past the limit, and
    // never holding more than one line's worth meanwhile.
    const QByteArray chunk(1000, 'y');
    bool fed = true;
    int chunks = 0;
    // The bound of 1000 chunks ends the loop if the framer does not refuse.
    while (fed && chunks < 1000) {
        fed = framer.feed(view(chunk), [&](std::string_view) { ++lines; });
        ++chunks;
        // One byte over the limit is allowed for a CR whose line feed has not come yet.
        QVERIFY(framer.buffered() <= MaxLineBytes + 1);
    }
    QVERIFY(!fed);
    // With 64 KiB, 65536 / 1000 = 65 chunks fit, which is 65000 bytes; the 66th would make 66000
    // and is refused.
    QCOMPARE(chunks, int(MaxLineBytes / 1000) + 1);
    QCOMPARE(framer.buffered(), std::size_t(0));
    QCOMPARE(lines, 1);
}
