/*
 * Tests the text formats the agent reads and writes: %key:value! items, <SD:n> commands, file
 * names, the HTTP head of an update, SHA-256 digests and the command line. Each function ending in
 * _data fills a table, and QTest runs the function of the same name once per row. Refusals are
 * rows too, marked by -1, false or an empty expected value, so one test body covers accepted and
 * refused input. The formats build on each other: a command's payload is itself a list of items,
 * and itemValue makes free text fit into one.
 */
#include "tst_agent.h"

#include "agent/options.h"
#include "agent/streamsha256.h"
#include "agent/updatehead.h"
#include "agent/wireitems.h"

#include <QTest>

using namespace Qt::StringLiterals;

void AgentTest::items_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items"); // key=value
    // An item may have an empty value: senior is still reported, not dropped.
    QTest::newRow("record") << u"%miner:rig1!%ddig:1!%senior:!"_s
                            << QStringList{u"miner=rig1"_s, u"ddig=1"_s, u"senior="_s};
    // Only the first colon separates key from value, so a pool address keeps its scheme and port.
    QTest::newRow("value holds colons") << u"%pool:stratum+tcp://eth.example:8008!"_s
                                        << QStringList{u"pool=stratum+tcp://eth.example:8008"_s};
    // After the value ab, the stray "cd!" is skipped and reading goes on at the next %.
    QTest::newRow("value ends at the first !")
        << u"%wallet:ab!cd!%x:y!"_s << QStringList{u"wallet=ab"_s, u"x=y"_s};
    // A cut-off last item is dropped, but the complete ones before it are kept.
    QTest::newRow("item without ! is none") << u"%a:1!%b:2"_s << QStringList{u"a=1"_s};
    QTest::newRow("coin switch payload with its blank")
        << u" %coin:ETH!%weight:30!"_s << QStringList{u"coin=ETH"_s, u"weight=30"_s};
    QTest::newRow("no items") << u"hello: world!"_s << QStringList{};
}

void AgentTest::items()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QStringList read;
    for (const WireItem& item : parseItems(text.toStdString()))
        read << fromStd(item.key) + u'=' + fromStd(item.value);
    // Compares the whole list, so a surplus, missing or reordered item fails as well as a wrong
    // value.
    QCOMPARE(read, items);
}

void AgentTest::commands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("code"); // -1: malformed
    QTest::addColumn<QString>("payload");
    QTest::newRow("restart miner") << u"<SD:1>"_s << 1 << QString();
    QTest::newRow("trailing blank") << u"<SD:3> "_s << 3 << QString();
    // Parsing checks the form of a command, not whether its number has a use, so 9 comes through
    // as a code.
    QTest::newRow("reserved") << u"<SD:9>"_s << 9 << QString();
    QTest::newRow("configuration") << u"<SD:6>{%miner:a!%wallet:b!}"_s << 6 << u"%miner:a!%wallet:b!"_s;
    // The braces are removed but the blank inside them stays in the payload; the items table has a
    // row showing that parseItems skips it.
    QTest::newRow("coin switch") << u"<SD:7>{ %coin:ETH!}"_s << 7 << u" %coin:ETH!"_s;
    QTest::newRow("update") << u"<SD:0>{%file:a.exe!%size:3!%port:4490!}"_s << 0
                            << u"%file:a.exe!%size:3!%port:4490!"_s;
    // Whether a payload is required depends on the number: <SD:1> stands alone, <SD:6> does not.
    QTest::newRow("configuration without payload") << u"<SD:6>"_s << -1 << QString();
    QTest::newRow("payload not closed") << u"<SD:6>{%miner:a!"_s << -1 << QString();
    QTest::newRow("text after a plain tag") << u"<SD:5>now"_s << -1 << QString();
    QTest::newRow("no number") << u"<SD:>"_s << -1 << QString();
    QTest::newRow("not a tag") << u"SD:1"_s << -1 << QString();
    // The number does not fit in 32 bits and must be refused, not wrapped into some other
    // command's code.
    QTest::newRow("huge number") << u"<SD:99999999999>"_s << -1 << QString();
    QTest::newRow("empty") << QString() << -1 << QString();
}

void AgentTest::commands()
{
    QFETCH(QString, line);
    QFETCH(int, code);
    QFETCH(QString, payload);
    const std::string bytes = line.toStdString();
    const std::optional<Command> command = parseCommand(bytes);
    // A refused line has no Command, so -1 stands in for its code and the payload is compared only
    // when there is one.
    QCOMPARE(command ? command->code : -1, code);
    if (command)
        QCOMPARE(fromStd(command->payload), payload);
}

void AgentTest::fileNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("program") << QByteArray("agent_new.exe") << true;
    QTest::newRow("chinese") << QByteArray("新程序.exe") << true;
    // Two dots are refused only as the whole name or as part of a path, not within a plain name.
    QTest::newRow("dots inside") << QByteArray("a..b.exe") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    QTest::newRow("up a folder") << QByteArray("../agent.exe") << false;
    QTest::newRow("absolute") << QByteArray("/etc/passwd") << false;
    // The backslash is refused on any platform, also where it would be an ordinary character in a
    // file name.
    QTest::newRow("windows separator") << QByteArray("..\\agent.exe") << false;
    // The explicit size of 7 keeps the bytes after the NUL; without it the QByteArray would end at
    // "a" and the row would test a valid name.
    QTest::newRow("NUL") << QByteArray("a\0b.exe", 7) << false;
    QTest::newRow("line break") << QByteArray("a\nb.exe") << false;
    QTest::newRow("too long") << QByteArray(256, 'a') << false;
}

void AgentTest::fileNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, safe);
    // The view is built with its size for the same reason: a plain C string would stop at the NUL.
    QCOMPARE(isSafeFileName(std::string_view(name.constData(), std::size_t(name.size()))), safe);
}

void AgentTest::updateHead_data()
{
    QTest::addColumn<QByteArray>("head");  // without the closing empty line
    QTest::addColumn<QString>("fileName"); // empty: refused
    QTest::addColumn<qulonglong>("length");

    // The Server value holds raw bytes outside ASCII, so the rows built on it also show that such
    // a header does not disturb the reading of the others.
    const QByteArray server =
        "HTTP/1.1 200 OK\r\nServer: " + QByteArray::fromHex("e1b0c2f5bff3b9a4cec4bcfeb8fcd0c2");
    // Builds a complete head around one name and one length, so a row differs from a valid head
    // only in the value it tests.
    const auto head = [&](const QByteArray& name, const QByteArray& length) {
        return server + "\r\nContent-Disposition: attachment; filename=\"" + name +
               "\"\r\nContent-Length: " + length;
    };
    QTest::newRow("program") << head("agent_new.exe", "1048576") << u"agent_new.exe"_s << 1048576ull;
    // The name arrives as CP936 bytes, two for each Chinese character, and must come out as
    // readable Unicode text.
    QTest::newRow("CP936 name") << head(QByteArray::fromHex("d0c2b3ccd0f22e657865"), "5") << u"新程序.exe"_s
                                << 5ull;
    // Length 0 is a valid result here, so a refusal is recognised by the empty file name and not
    // by the length.
    QTest::newRow("empty file") << head("a.exe", "0") << u"a.exe"_s << 0ull;
    // 268435456 is 256 * 1024 * 1024 and still accepted; the row "over 256 MiB" is one byte more
    // and refused.
    QTest::newRow("largest allowed") << head("a.exe", "268435456") << u"a.exe"_s << 268435456ull;
    // Besides the lower-case names, this head has the two headers in the other order, no blank
    // after the semicolon and no quotes around the name.
    QTest::newRow("header names in any case")
        << QByteArray(
               "HTTP/1.1 200 OK\r\ncontent-length: 7\r\ncontent-disposition: attachment;filename=b.exe")
        << u"b.exe"_s << 7ull;
    QTest::newRow("over 256 MiB") << head("a.exe", "268435457") << QString() << 0ull;
    // The value exceeds 64 bits, so it has to be caught while the digits are read; a wrapped
    // result could fall below the size limit.
    QTest::newRow("length too big for any number")
        << head("a.exe", "99999999999999999999999") << QString() << 0ull;
    QTest::newRow("negative length") << head("a.exe", "-1") << QString() << 0ull;
    QTest::newRow("length with text") << head("a.exe", "12abc") << QString() << 0ull;
    QTest::newRow("no length") << server + "\r\nContent-Disposition: attachment; filename=\"a.exe\""
                               << QString() << 0ull;
    QTest::newRow("no file name") << server + "\r\nContent-Length: 5" << QString() << 0ull;
    QTest::newRow("name climbs out") << head("../../agent.exe", "5") << QString() << 0ull;
    QTest::newRow("name is a folder") << head("..", "5") << QString() << 0ull;
    QTest::newRow("empty name") << head("", "5") << QString() << 0ull;
    // Contradicting lengths, 5 and 6, refuse the head; neither the first nor the last one wins.
    QTest::newRow("two lengths") << head("a.exe", "5") + "\r\nContent-Length: 6" << QString() << 0ull;
    QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0") << QString()
                               << 0ull;
    // 0xFF does not begin a CP936 character, so the name cannot be converted and the head is
    // refused.
    QTest::newRow("not CP936") << head("a\xff.exe", "5") << QString() << 0ull;
}

void AgentTest::updateHead()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, fileName);
    QFETCH(qulonglong, length);
    const UpdateHead parsed = parseUpdateHead(std::string_view(head.constData(), std::size_t(head.size())));
    // An error is set exactly when the row expects no file name. The two comparisons below hold
    // for refusals too: "name climbs out" has a valid length of 5, yet the result must report 0
    // and an empty name.
    QCOMPARE(parsed.error.empty(), !fileName.isEmpty());
    QCOMPARE(fromStd(parsed.fileName), fileName);
    QCOMPARE(qulonglong(parsed.length), length);
}

void AgentTest::sha256Items_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("digest"); // as the result line writes it; empty: refused
    const QByteArray hex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    QTest::newRow("lowercase") << hex << hex;
    // Capitals are accepted on input, but the digest is written back in lower case.
    QTest::newRow("capitals") << hex.toUpper() << hex;
    QTest::newRow("one digit short") << hex.left(63) << QByteArray();
    QTest::newRow("one digit over") << hex + "0" << QByteArray();
    QTest::newRow("not a hex digit") << hex.left(63) + "g" << QByteArray();
    // 31 digits, a blank and 32 digits make 64 characters again, so the length is right and only
    // the character itself can cause the refusal.
    QTest::newRow("blank inside") << hex.left(31) + " " + hex.mid(32) << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void AgentTest::sha256Items()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, digest);
    const std::optional<Sha256Bytes> parsed =
        parseSha256Hex(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(parsed.has_value(), !digest.isEmpty());
    // Writing the parsed bytes out again shows that each digit landed in its place, which
    // has_value alone would not.
    if (parsed)
        QCOMPARE(QByteArray::fromStdString(sha256Hex(*parsed)), digest);
}

void AgentTest::itemValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // as a reader finds it in the item
    QTest::newRow("plain") << u"cannot rename: Is a directory"_s << u"cannot rename: Is a directory"_s;
    // Characters with a meaning in the protocol become blanks and are not escaped, so a reader
    // needs no decoding but does not get the original text back.
    QTest::newRow("ends the item") << u"disk full!"_s << u"disk full "_s;
    QTest::newRow("starts an item") << u"99%done"_s << u"99 done"_s;
    QTest::newRow("ends the payload") << u"a}b{"_s << u"a b "_s;
    // Each character is replaced on its own: "\r\n" gives two blanks, the tab one.
    QTest::newRow("line breaks and tabs") << u"a\r\nb\tc"_s << u"a  b c"_s;
    // Text outside ASCII passes unchanged; the replacement must not touch bytes of a multi-byte
    // character.
    QTest::newRow("not ASCII") << u"磁盘已满"_s << u"磁盘已满"_s;
}

// A reason travels as one item whatever it holds: the item after it is read intact.
void AgentTest::itemValues()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    const std::string line = "%reason:" + itemValue(text.toStdString()) + "!%next:1!";
    // A line break left in the value would split the message, since it travels as one line.
    QCOMPARE(line.find_first_of("\r\n"), std::string::npos);
    const std::vector<WireItem> items = parseItems(line);
    // The count is checked before the list is indexed. One item too many would mean the reason had
    // broken up into several.
    QCOMPARE(items.size(), std::size_t(2));
    QCOMPARE(fromStd(items[0].value), value);
    QCOMPARE(fromStd(items[1].key), u"next"_s);
}

void AgentTest::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("read"); // rigs/interval/coins/card/prefix of a valid line
    // One rig, an interval of 10, the coin ETH, card choice 2 as its enum number, and the name
    // prefix "rig".
    const QString defaults = u"1/10/ETH/2/rig"_s;
    QTest::newRow("defaults") << QStringList{} << true << defaults;
    // Shows the tolerated spellings as well: coins and card in lower case, coins coming out in
    // capitals, and a value joined with "=" as in --drop-after=9.5.
    QTest::newRow("every option") << QStringList{u"--host"_s,
                                                 u"::1"_s,
                                                 u"--port"_s,
                                                 u"4500"_s,
                                                 u"--rigs"_s,
                                                 u"10000"_s,
                                                 u"--interval"_s,
                                                 u"0.5"_s,
                                                 u"--coins"_s,
                                                 u"eth,ZEC,xmr"_s,
                                                 u"--card"_s,
                                                 u"a"_s,
                                                 u"--dual"_s,
                                                 u"--name-prefix"_s,
                                                 u"矿机"_s,
                                                 u"--flood"_s,
                                                 u"--stats"_s,
                                                 u"--silent-after"_s,
                                                 u"5"_s,
                                                 u"--drop-after=9.5"_s,
                                                 u"--update-unverified"_s,
                                                 u"--update-damage"_s}
                                  << true << u"10000/0.5/ETH,ZEC,XMR/0/矿机"_s;
    // A shortened name such as --rig is not taken for --rigs.
    QTest::newRow("unknown option") << QStringList{u"--rig"_s, u"3"_s} << false << QString();
    QTest::newRow("missing value") << QStringList{u"--rigs"_s} << false << QString();
    QTest::newRow("no rigs") << QStringList{u"--rigs"_s, u"0"_s} << false << QString();
    QTest::newRow("rigs not a number") << QStringList{u"--rigs"_s, u"ten"_s} << false << QString();
    // One above 65535, the highest port number.
    QTest::newRow("port out of range") << QStringList{u"--port"_s, u"65536"_s} << false << QString();
    QTest::newRow("zero interval") << QStringList{u"--interval"_s, u"0"_s} << false << QString();
    // Common number parsers accept "inf", so being a number above zero is not enough for an
    // interval.
    QTest::newRow("interval not finite") << QStringList{u"--interval"_s, u"inf"_s} << false << QString();
    QTest::newRow("negative drop") << QStringList{u"--drop-after"_s, u"-1"_s} << false << QString();
    QTest::newRow("unknown coin") << QStringList{u"--coins"_s, u"ETH,DOGE"_s} << false << QString();
    // The trailing comma leaves an empty second entry, which refuses the whole list instead of
    // being ignored.
    QTest::newRow("empty coin") << QStringList{u"--coins"_s, u"ETH,"_s} << false << QString();
    QTest::newRow("unknown card") << QStringList{u"--card"_s, u"B"_s} << false << QString();
    // Each option is valid alone; the combination is what gets refused.
    QTest::newRow("only XMR on NVIDIA")
        << QStringList{u"--card"_s, u"N"_s, u"--coins"_s, u"XMR"_s} << false << QString();
    QTest::newRow("prefix with a path") << QStringList{u"--name-prefix"_s, u"a/b"_s} << false << QString();
    // Rig names are sent inside <...> tags, where a ">" would close the tag early.
    QTest::newRow("prefix that ends a tag") << QStringList{u"--name-prefix"_s, u"a>"_s} << false << QString();
    QTest::newRow("flag with a value") << QStringList{u"--flood=1"_s} << false << QString();
}

void AgentTest::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    QFETCH(QString, read);
    std::vector<std::string> argv;
    for (const QString& arg : args)
        argv.push_back(arg.toStdString());
    // The list holds only the arguments, without a program name in front; an empty list gives the
    // defaults.
    const OptionsResult result = parseOptions(argv);
    QCOMPARE(result.options.has_value(), valid);
    // Exactly one of the two is filled: options for a valid line, an error text for a refused one.
    // The return below keeps the empty optional from being dereferenced.
    QCOMPARE(result.error.empty(), valid);
    if (!valid)
        return;
    const AgentOptions& o = *result.options;
    QStringList coins;
    for (const std::string& coin : o.coins)
        coins << fromStd(coin);
    // Joins five settings into one string so that a row needs a single column; a mismatch shows
    // them side by side.
    QCOMPARE(u"%1/%2/%3/%4/%5"_s.arg(o.rigs)
                 .arg(o.interval)
                 .arg(coins.join(u','))
                 .arg(int(o.card))
                 .arg(fromStd(o.namePrefix)),
             read);
    // Of the valid rows only "every option" contains --flood, so the settings missing from the
    // joined string are checked here against that row's values.
    if (args.contains(u"--flood"_s)) {
        QCOMPARE(o.host, std::string("::1"));
        QCOMPARE(o.port, 4500);
        QVERIFY(o.dual && o.flood && o.stats && o.updateUnverified && o.updateDamage);
        // value_or turns an option that was not stored into 0, which fails the comparison instead
        // of reading an empty optional.
        QCOMPARE(o.silentAfter.value_or(0), 5.0);
        QCOMPARE(o.dropAfter.value_or(0), 9.5);
    }
}
