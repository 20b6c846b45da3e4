/*
 * Checks that Pattern finds, cuts out and replaces text as an ECMAScript regular expression would.
 * Tables in the _data functions feed the test functions of the same name, one row at a time, and a
 * new Pattern is compiled for each row. One table runs the patterns for status reports, service
 * replies and web pages over sample texts and compares matches with their groups; another holds
 * cases where regular expression dialects differ and compares matched text alone. Invalid patterns
 * must yield an error text and empty or unchanged results.
 */
#include "webtests.h"

#include "web/patterns.h"
#include "web/webtexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each match as its text followed by its groups.
using Matches = QList<QStringList>;

namespace {

// Item 0 of each list is the whole match and item n is group n, so a pattern without groups gives
// lists of one item.
Matches run(const Pattern& pattern, const QString& text)
{
    Matches result;
    for (const PatternMatch& m : pattern.execute(text))
        result.append(QStringList{m.value} + m.subMatches);
    return result;
}

const PatternOptions G = PatternOption::Global;

// A rig's status line as the agent sends it.
const QString Report = QStringLiteral(
    "<矿工:A01><总算力:608.5><Shares:12><Rejected:0><运行时间:1天3小时><矿池延时:35>"
    "<GPU:GPU0[65℃]：310.5H/s GPU1[70℃]：298H/s><币种:ZEC><KH:N><code:>{%pcid:PC-01!%version:4.6.1!}");
const QString PushReply = QStringLiteral(
    R"({"code":1,"Email":"ops@mail.example.cn","WeChat":"wx_farm","openid":"oAbC-123","msg":"绑定成功"})");
// The pool's help page puts each yield on its own line; ETC follows ETH on the same one.
const QString PoolPage = QStringLiteral("<li>理论收益 <strong>0.0123 ZEC 每 Ksol/s</strong></li>\r\n"
                                        "<li><strong>0.0045 ETH 每 Mhash/s</strong><br><strong>0.0521 ETC 每 "
                                        "Mhash/s</strong></li>");

} // namespace

class PatternTest : public QObject {
    Q_OBJECT
private slots:
    void systemPatterns_data();
    void systemPatterns();
    void ecmaScriptReading_data();
    void ecmaScriptReading();
    void positionsCountCharacters();
    void badPatternsReportInsteadOfFailing_data();
    void badPatternsReportInsteadOfFailing();
    void replace_data();
    void replace();
};

// Every pattern the monitor cuts values with, over a text of the kind it meets.
void PatternTest::systemPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<PatternOptions>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Matches>("expected");

    // A function with typed parameters, so that braces in the calls below turn into PatternOptions
    // and Matches; the stream operator of newRow could not deduce them.
    const auto row = [](const char* name, const QString& pattern, PatternOptions options, const QString& text,
                        const Matches& expected) {
        QTest::newRow(name) << pattern << options << text << expected;
    };
    // Called with parentheses, this is a function and not the u prefix of a literal. Raw literals
    // below use the delimiter p, because the patterns themselves contain )" and would end a raw
    // literal without a delimiter early.
    const auto u = [](const char* utf8) {
        return QString::fromUtf8(utf8);
    };

    // Status report tags: the lazy repeat stops at the first ">".
    row("miner", u("<矿工:(.*?)>"), {}, Report, {{u("<矿工:A01>"), u("A01")}});
    row("speed", u("<总算力:(.*?)>"), {}, Report, {{u("<总算力:608.5>"), u("608.5")}});
    row("shares", u("<Shares:(.*?)>"), {}, Report, {{u("<Shares:12>"), u("12")}});
    row("rejected", u("<Rejected:(.*?)>"), {}, Report, {{u("<Rejected:0>"), u("0")}});
    row("running time", u("<运行时间:(.*?)>"), {}, Report, {{u("<运行时间:1天3小时>"), u("1天3小时")}});
    row("pool latency", u("<矿池延时:(.*?)>"), {}, Report, {{u("<矿池延时:35>"), u("35")}});
    row("gpu", u("<GPU:(.*?)>"), {}, Report,
        {{u("<GPU:GPU0[65℃]：310.5H/s GPU1[70℃]：298H/s>"), u("GPU0[65℃]：310.5H/s GPU1[70℃]：298H/s")}});
    row("coin", u("<币种:(.*?)>"), {}, Report, {{u("<币种:ZEC>"), u("ZEC")}});
    row("vendor", u("<KH:(.*?)>"), {}, Report, {{u("<KH:N>"), u("N")}});
    // The lazy group may match nothing, so an empty tag is a match with an empty group and not a
    // failed search.
    row("empty state code", u("<code:(.*?)>"), {}, Report, {{u("<code:>"), u("")}});
    row("identity part", u("{(.*?)}"), {}, Report,
        {{u("{%pcid:PC-01!%version:4.6.1!}"), u("%pcid:PC-01!%version:4.6.1!")}});
    row("two braced parts", u("{(.*?)}"), G, u("x{ab}y{cd}"), {{u("{ab}"), u("ab")}, {u("{cd}"), u("cd")}});

    // Configuration record: the key stops at the first ":", the value at the next "!".
    row("record items", u("%(.*?):(.*?)!"), G, u("%wallet:t1Wallet!%mpool:zec.pool.example:3357!%tspeed:80!"),
        {{u("%wallet:t1Wallet!"), u("wallet"), u("t1Wallet")},
         {u("%mpool:zec.pool.example:3357!"), u("mpool"), u("zec.pool.example:3357")},
         {u("%tspeed:80!"), u("tspeed"), u("80")}});

    // Per-GPU text.
    row("temperatures", u("(\\d*)℃"), G, u("GPU0[65℃]：310.5H/s GPU1[70℃]：298H/s"),
        {{u("65℃"), u("65")}, {u("70℃"), u("70")}});
    // The first alternative wins where it can; its "." takes any character.
    row("H/s rates", u("：(\\d*.\\d*|\\d*)H/s"), G, u("GPU0：310.5H/s GPU1：298H/s GPU2：12,5H/s GPU3：H/s"),
        {{u("：310.5H/s"), u("310.5")},
         {u("：298H/s"), u("298")},
         {u("：12,5H/s"), u("12,5")},
         {u("：H/s"), u("")}});
    row("Mh/s rates", u(",(\\d*.\\d*)Mh/s"), G, u("GPU0[62℃],30.12Mh/s GPU1[64℃],29.80Mh/s"),
        {{u(",30.12Mh/s"), u("30.12")}, {u(",29.80Mh/s"), u("29.80")}});

    // Push-service and WeChat replies.
    row("reply code", u(R"p("code":(\d),)p"), {}, PushReply, {{u(R"p("code":1,)p"), u("1")}});
    row("reply e-mail", u(R"p("Email":"(.*?)",)p"), {}, PushReply,
        {{u(R"p("Email":"ops@mail.example.cn",)p"), u("ops@mail.example.cn")}});
    row("reply WeChat", u(R"p("WeChat":"(.*?)",)p"), {}, PushReply,
        {{u(R"p("WeChat":"wx_farm",)p"), u("wx_farm")}});
    row("reply openid", u(R"p("openid":"(.*?)",)p"), {}, PushReply,
        {{u(R"p("openid":"oAbC-123",)p"), u("oAbC-123")}});
    // msg is the last member, so this pattern asks for no comma after the closing quote, unlike
    // those for the members before it.
    row("reply msg", u(R"p("msg":"(.*?)")p"), {}, PushReply, {{u(R"p("msg":"绑定成功")p"), u("绑定成功")}});
    row("access token", u(R"p("access_token":"(.*?)")p"), {},
        u(R"p({"access_token":"TOKEN_1","expires_in":7200})p"),
        {{u(R"p("access_token":"TOKEN_1")p"), u("TOKEN_1")}});
    row("errcode", u(R"p("errcode":(.*?),)p"), {}, u(R"p({"errcode":40001,"errmsg":"invalid credential"})p"),
        {{u(R"p("errcode":40001,)p"), u("40001")}});
    row("push count", u(R"p("nub":"(.*?)",)p"), {}, u(R"p({"nub":"3","max":"20"})p"),
        {{u(R"p("nub":"3",)p"), u("3")}});
    row("push cap", u(R"p("max":"(.*?)"})p"), {}, u(R"p({"nub":"3","max":"20"})p"),
        {{u(R"p("max":"20"})p"), u("20")}});

    // Binding form checks.
    row("phone 13", u("1[3,4,5,8,7]\\d{9}"), {}, u("13812345678"), {{u("13812345678")}});
    // The digit after a 1 must be in the class, and both ones here are followed by 2, so no start
    // position works. The commas in the class are members of it as well, not separators.
    row("phone 12", u("1[3,4,5,8,7]\\d{9}"), {}, u("12812345678"), {});
    row("WeChat id digit", u("\\d"), {}, u("9farm"), {{u("9")}});
    // A repeated group keeps its last round. The group after the @ first takes .example and .cn,
    // then gives .cn back because \.\w+ still needs it, which leaves .example; the last group has
    // no round and stays empty.
    row("e-mail", u("\\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*"), {}, u("ops.team@mail.example.cn"),
        {{u("ops.team@mail.example.cn"), u(".team"), u(".example"), u("")}});

    // Price and yield sources.
    row("last price", u(R"p("last_price":"(.*?)")p"), {},
        u(R"p({"mid":"245.5","bid":"245.4","last_price":"245.52","volume":"1234"})p"),
        {{u(R"p("last_price":"245.52")p"), u("245.52")}});
    row("ZEC yield", u("<strong>(.*?) ZEC 每 Ksol/s</strong>"), {}, PoolPage,
        {{u("<strong>0.0123 ZEC 每 Ksol/s</strong>"), u("0.0123")}});
    // The first strong tag is the one of the ZEC line, but the dot can't cross the line break
    // after it, so the search moves on to the ETH line. If it could, the group would begin at
    // 0.0123.
    row("ETH yield", u("<strong>(.*?) ETH 每 Mhash/s</strong>"), {}, PoolPage,
        {{u("<strong>0.0045 ETH 每 Mhash/s</strong>"), u("0.0045")}});
    // ETC shares its line with ETH, so a pattern starting at the strong tag would take in the ETH
    // yield as well. The end of the ETH item is put in front to set where the group starts.
    row("ETC yield", u("Mhash/s</strong><br><strong>(.*?) ETC 每 Mhash/s</strong>"), {}, PoolPage,
        {{u("Mhash/s</strong><br><strong>0.0521 ETC 每 Mhash/s</strong>"), u("0.0521")}});

    // Release notices.
    row("versions", u(R"p(\"version\":\"(.*?)\")p"), G,
        u(R"p([{"name":"ZEC","version":"4.7"},{"name":"monitor","version":"4.6.2"}])p"),
        {{u(R"p("version":"4.7")p"), u("4.7")}, {u(R"p("version":"4.6.2")p"), u("4.6.2")}});
    row("download address", u("[a-zA-z]+://[^\\s]*"), {}, u("地址：https://dl.example.cn/rig_4.7.zip 双击我"),
        {{u("https://dl.example.cn/rig_4.7.zip")}});
    // "A-z" also spans [ \ ] ^ _ and the backquote.
    row("A-z range", u("[a-zA-z]+://[^\\s]*"), {}, u("x a_b^://h/p\tq"), {{u("a_b^://h/p")}});
}

void PatternTest::systemPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(PatternOptions, options);
    QFETCH(QString, text);
    QFETCH(Matches, expected);

    const Pattern p(pattern, options);
    QVERIFY2(p.isValid(), qPrintable(p.errorText()));
    QCOMPARE(run(p, text), expected);
}

// Where PCRE2 alone would read a pattern otherwise than ECMAScript does.
void PatternTest::ecmaScriptReading_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<PatternOptions>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // the matched texts

    const PatternOptions M = PatternOption::Multiline;
    // In ECMAScript a line ends at LF, CR, U+2028 or U+2029, and the dot matches none of them
    // unless Singleline is set.
    QTest::newRow("dot stops at CR") << u"a.b"_s << PatternOptions() << u"a\rb"_s << QStringList();
    QTest::newRow("dot stops at U+2028") << u"a.b"_s << PatternOptions() << u"a\u2028b"_s << QStringList();
    QTest::newRow("singleline dot") << u"a.b"_s << PatternOptions(PatternOption::Singleline) << u"a\nb"_s
                                    << QStringList{u"a\nb"_s};
    // PCRE2 by default also lets $ match before a final line feed; here the line feed after ok
    // must prevent the match.
    QTest::newRow("$ is the very end") << u"ok$"_s << PatternOptions() << u"ok\n"_s << QStringList();
    QTest::newRow("multiline $ before CR") << u"a$"_s << M << u"a\rb"_s << QStringList{u"a"_s};
    QTest::newRow("multiline ^ after CR") << u"^b"_s << M << u"a\rb"_s << QStringList{u"b"_s};
    QTest::newRow("^ without multiline") << u"^b"_s << PatternOptions() << u"a\nb"_s << QStringList();
    QTest::newRow("ideographic space is \\s")
        << u"\\s"_s << PatternOptions() << u"甲\u3000乙"_s << QStringList{u"\u3000"_s};
    // 丁 would match too. It is not expected because a pattern without Global stops after its first
    // match.
    QTest::newRow("[^\\s] stops at U+3000")
        << u"[^\\s]+"_s << PatternOptions() << u"乙丙\u3000丁"_s << QStringList{u"乙丙"_s};
    QTest::newRow("\\S inside a class")
        << u"[\\S]+"_s << PatternOptions() << u"\u00a0ab"_s << QStringList{u"ab"_s};
    QTest::newRow("\\d is ASCII") << u"\\d+"_s << PatternOptions() << u"\u0663\u06645"_s
                                  << QStringList{u"5"_s};
    QTest::newRow("\\w is ASCII") << u"\\w+"_s << PatternOptions() << u"矿工abc"_s << QStringList{u"abc"_s};
    // ECMAScript closes the class at once and gets one with no members, which can't match. PCRE2
    // by default takes a ] in first place as a member.
    QTest::newRow("[] matches nothing") << u"[]a"_s << PatternOptions() << u"]a"_s << QStringList();
    QTest::newRow("[^] matches anything")
        << u"a[^]b"_s << PatternOptions() << u"a\nb"_s << QStringList{u"a\nb"_s};
    // The class ends at the first ] and holds [, : and the letters of digit; the + then repeats
    // the second ]. On 5d]] that gives d followed by ]].
    QTest::newRow("no POSIX classes")
        << u"[[:digit:]]+"_s << PatternOptions() << u"5d]]"_s << QStringList{u"d]]"_s};
    // In PCRE2 \v stands for a set of vertical white space that includes the line feed; in
    // ECMAScript it is U+000B alone.
    QTest::newRow("\\v is one character") << u"a\\vb"_s << PatternOptions() << u"a\nb"_s << QStringList();
    QTest::newRow("\\u escape") << u"\\u4e2d"_s << PatternOptions() << u"中文"_s << QStringList{u"中"_s};
    QTest::newRow("\\x without digits") << u"\\xG"_s << PatternOptions() << u"xG"_s << QStringList{u"xG"_s};
    // PCRE2 gives \z, \Q and \k meanings of their own: the end of the text, the start of a quoted
    // part and a named reference.
    QTest::newRow("unknown escapes are letters")
        << u"\\z\\Q\\k"_s << PatternOptions() << u"zQk"_s << QStringList{u"zQk"_s};
    // The group took no part, and in ECMAScript a reference to it then matches the empty string
    // instead of failing.
    QTest::newRow("unset backreference")
        << u"(a)?b\\1"_s << PatternOptions() << u"b"_s << QStringList{u"b"_s};
    QTest::newRow("set backreference")
        << u"(a)b\\1"_s << PatternOptions() << u"xaba"_s << QStringList{u"aba"_s};
    QTest::newRow("brace without a count") << u"a{,2}b{x}"_s << PatternOptions() << u"aa{,2}b{x}"_s
                                           << QStringList{u"a{,2}b{x}"_s};
    QTest::newRow("counted repeat") << u"\\d{2,}"_s << PatternOptions() << u"a1234"_s << QStringList{u"1234"_s};
    QTest::newRow("ignore case") << u"zec"_s << PatternOptions(PatternOption::IgnoreCase) << u"ZEC"_s
                                 << QStringList{u"ZEC"_s};
    QTest::newRow("case matters") << u"zec"_s << PatternOptions() << u"ZEC"_s << QStringList();
    // At 0 the match is empty, so the search steps on to 1 and finds xx. It goes on at 3, the end
    // of the text, with one more empty match.
    QTest::newRow("empty matches step on") << u"x*"_s << G << u"axx"_s << QStringList{u""_s, u"xx"_s, u""_s};
    QTest::newRow("lone surrogate in text")
        << u"a"_s << G << QString(QChar(0xd800)) + u"ab"_s << QStringList{u"a"_s};
    // "\uXXXX" escapes UTF-16 units: a pair of them is one character beyond U+FFFF.
    QTest::newRow("escaped surrogate pair")
        << u"\\uD83D\\uDE00"_s << PatternOptions() << u"a😀b"_s << QStringList{u"😀"_s};
    QTest::newRow("escaped surrogate pair in a class")
        << u"[\\ud83d\\ude00x]+"_s << PatternOptions() << u"a😀xb"_s << QStringList{u"😀x"_s};
    // A lone one stands for U+FFFD, as a lone surrogate of the text does (see above).
    QTest::newRow("escaped lone surrogate")
        << u"a\\uDE00"_s << PatternOptions() << u"a"_s + QChar(0xde00) << QStringList{u"a\uFFFD"_s};
    QTest::newRow("lone surrogate in the pattern")
        << u"a"_s + QChar(0xde00) << PatternOptions() << u"a"_s + QChar(0xde00) << QStringList{u"a\uFFFD"_s};
}

void PatternTest::ecmaScriptReading()
{
    QFETCH(QString, pattern);
    QFETCH(PatternOptions, options);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    const Pattern p(pattern, options);
    QVERIFY2(p.isValid(), qPrintable(p.errorText()));
    QStringList values;
    for (const PatternMatch& m : p.execute(text))
        values.append(m.value);
    QCOMPARE(values, expected);
}

void PatternTest::positionsCountCharacters()
{
    const Pattern p(u"<矿工:(.*?)>"_s, G);
    const QList<PatternMatch> matches = p.execute(u"状态<矿工:A01>，<矿工:B02>"_s);
    QCOMPARE(matches.size(), 2);
    // 状态 takes two characters. The first match is eight long and a full-width comma follows, so
    // the second starts at 2 + 8 + 1 = 11; a count of UTF-8 bytes would give 6 for the first.
    QCOMPARE(matches[0].firstIndex, 2);
    QCOMPARE(matches[1].firstIndex, 11);
    QCOMPARE(p.values(u"状态<矿工:A01>，<矿工:B02>"_s), (QStringList{u"A01"_s, u"B02"_s}));
    // A group that took no part is empty, and so is one asked beyond the last.
    const PatternMatch m = Pattern(u"(a)|(b)"_s).execute(u"b"_s).value(0);
    QCOMPARE(m.subMatches, (QStringList{u""_s, u"b"_s}));
    QCOMPARE(m.group(3), QString());
}

void PatternTest::badPatternsReportInsteadOfFailing_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("open group") << u"<矿工:(.*?>"_s;
    QTest::newRow("reversed count") << u"a{3,1}"_s;
    QTest::newRow("nothing to repeat") << u"*a"_s;
    QTest::newRow("trailing backslash") << u"a\\"_s;
    // With one group in the pattern, \2 names none and makes it invalid. That differs from a group
    // that exists but took no part, which a reference may name.
    QTest::newRow("missing group") << u"(a)\\2"_s;
}

void PatternTest::badPatternsReportInsteadOfFailing()
{
    QFETCH(QString, pattern);
    const Pattern p(pattern, G);
    QVERIFY(!p.isValid());
    // The operator reads the text whole: its Chinese punctuation survives.
    QVERIFY(p.errorText().startsWith(WebTexts::PatternError + u"："_s + pattern + u"（"_s));
    QVERIFY(p.errorText().endsWith(u"）"_s));
    // An invalid pattern can still be used: it finds nothing, and replace() hands the text back
    // unchanged.
    QVERIFY(p.execute(u"<矿工:A01> aaa"_s).isEmpty());
    QCOMPARE(p.replace(u"aaa"_s, u"b"_s), u"aaa"_s);
    QCOMPARE(p.firstValue(u"aaa"_s), QString());
}

void PatternTest::replace_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<PatternOptions>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("global with group")
        << u"(\\d+)℃"_s << G << u"GPU0 65℃ GPU1 70℃"_s << u"$1度"_s << u"GPU0 65度 GPU1 70度"_s;
    QTest::newRow("first only") << u"(\\d+)℃"_s << PatternOptions() << u"65℃ 70℃"_s << u"[$1]"_s
                                << u"[65] 70℃"_s;
    // $$ gives a dollar sign, $& the match, $ with a backquote the text before it and $' the text
    // after it: with b matched in abc that is $, b, a and c.
    QTest::newRow("dollar forms") << u"b"_s << PatternOptions() << u"abc"_s << u"($$|$&|$`|$')"_s
                                  << u"a($|b|a|c)c"_s;
    // There is one group, so $2 stays as typed, and $10 is read as $1 followed by a 0, which gives
    // b0.
    QTest::newRow("group beyond the last")
        << u"(b)"_s << PatternOptions() << u"abc"_s << u"$2$10"_s << u"a$2b0c"_s;
    // x* matches empty at 0, 1, 2 and 3, the last being the end of the text; no character is lost
    // or doubled between them.
    QTest::newRow("empty matches") << u"x*"_s << G << u"abc"_s << u"-"_s << u"-a-b-c-"_s;
    QTest::newRow("no match") << u"z"_s << G << u"abc"_s << u"-"_s << u"abc"_s;
}

void PatternTest::replace()
{
    QFETCH(QString, pattern);
    QFETCH(PatternOptions, options);
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(Pattern(pattern, options).replace(text, replacement), expected);
}

QObject* newPatternTest()
{
    return new PatternTest;
}

#include "tst_patterns.moc"
