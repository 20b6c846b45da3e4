/*
 * Checks the text handling around a request without opening a connection: splitting an address,
 * building the header block, merging cookies and reading the proxy setting. Each table of rows
 * feeds a short test that calls one static function, or two in sequence, and compares the result
 * as text or fields. The tests share no state and can run in any order.
 */
#include "webtests.h"

#include "web/webcookies.h"
#include "web/webproxy.h"
#include "web/webrequest.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The parts of a request that need no network: address, header block,
// cookies and proxy setting.
class WebRequestTest : public QObject {
    Q_OBJECT
private slots:
    void address_data();
    void address();
    void headerBlock_data();
    void headerBlock();
    void headerLinesCannotSmuggle();
    void cookieMerge_data();
    void cookieMerge();
    void proxySetting_data();
    void proxySetting();
};

void WebRequestTest::address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("https without port") << u"https://api.example.com/v1/pubticker/ZECUSD"_s << true << true
                                        << u"api.example.com"_s << 443 << QByteArray("/v1/pubticker/ZECUSD");
    QTest::newRow("http without port") << u"http://stats.example.com/coins.json"_s << true << false
                                       << u"stats.example.com"_s << 80 << QByteArray("/coins.json");
    // The query travels exactly as written, escapes included.
    QTest::newRow("escaped query")
        << u"http://stats.example.com/coins.json?utf8=%E2%9C%93&factor%5Beth_hr%5D=1000"_s << true << false
        << u"stats.example.com"_s << 80 << QByteArray("/coins.json?utf8=%E2%9C%93&factor%5Beth_hr%5D=1000");
    // Surrounding space is trimmed, scheme and host are lowercased, and the missing path becomes
    // "/", since a request line needs a target.
    QTest::newRow("own port, no path") << u" HTTP://Push.Example.cn:8080"_s << true << false
                                       << u"push.example.cn"_s << 8080 << QByteArray("/");
    QTest::newRow("fragment dropped")
        << u"https://h.example/a?b=1#top"_s << true << true << u"h.example"_s << 443 << QByteArray("/a?b=1");
    // The brackets separate the address from the port and are not part of the host, which comes
    // out as ::1.
    QTest::newRow("IPv6") << u"http://[::1]:8443/x"_s << true << false << u"::1"_s << 8443
                          << QByteArray("/x");
    QTest::newRow("other scheme") << u"ftp://h.example/x"_s << false << false << QString() << 0
                                  << QByteArray();
    QTest::newRow("no scheme") << u"h.example/x"_s << false << false << QString() << 0 << QByteArray();
    QTest::newRow("no host") << u"http://"_s << false << false << QString() << 0 << QByteArray();
    // With a single slash a URL parser may take h.example for part of the path; the address must
    // be refused and not repaired.
    QTest::newRow("one slash") << u"http:/h.example/x"_s << false << false << QString() << 0 << QByteArray();
    // Ports end at 65535, so 70000 is refused and not wrapped around to 4464.
    QTest::newRow("port too large") << u"http://h.example:70000/"_s << false << false << QString() << 0
                                    << QByteArray();
    QTest::newRow("port zero") << u"http://h.example:0/"_s << false << false << QString() << 0
                               << QByteArray();
    QTest::newRow("empty") << QString() << false << false << QString() << 0 << QByteArray();
}

// For invalid addresses only the valid flag counts; the other columns of those rows are filler and
// are not compared.
void WebRequestTest::address()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QFETCH(bool, secure);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, target);

    const WebAddress parsed = WebAddress::parse(address);
    QCOMPARE(parsed.valid, valid);
    if (!valid)
        return;
    QCOMPARE(parsed.secure, secure);
    QCOMPARE(parsed.host, host);
    QCOMPARE(parsed.port, port);
    QCOMPARE(parsed.target, target);
    // The address handed on connects to the same port, and names a default one
    // only implicitly (so the Host line has no ":80").
    QCOMPARE(parsed.url.port(secure ? 443 : 80), port);
    // QUrl::port() gives -1 when no port is written. For port 80 over http both sides are true,
    // for 8080 both are false. A row with an explicit default port would need the port removed
    // from the URL to pass.
    QCOMPARE(parsed.url.port() == -1, port == (secure ? 443 : 80));
}

void WebRequestTest::headerBlock_data()
{
    QTest::addColumn<QString>("headerText");
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("cookies");
    QTest::addColumn<QString>("block");

    // The defaults in their fixed order. There is no User-Agent among them, as its default comes
    // from WebHeaders::userAgent() instead.
    const QString defaults =
        u"Accept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded"_s;
    QTest::newRow("nothing from the caller") << QString() << QString() << QString() << defaults;
    QTest::newRow("caller line first")
        << u"X-Rig: A01"_s << QString() << QString() << u"X-Rig: A01\r\n"_s + defaults;
    // Names are compared without regard to case, so "accept" suppresses the default Accept. Of the
    // three defaults only Accept-Language is left to append.
    QTest::newRow("caller's own Accept and Content-Type")
        << u"accept: application/json\r\nContent-Type: application/json"_s << QString() << QString()
        << u"accept: application/json\r\nContent-Type: application/json\r\nAccept-Language: zh-cn"_s;
    // The whole name has to match. A mere search for "Accept" in the text would wrongly drop the
    // default line here.
    QTest::newRow("a name that only contains Accept")
        << u"X-Accept: no"_s << QString() << QString() << u"X-Accept: no\r\n"_s + defaults;
    QTest::newRow("referrer and cookies")
        << QString() << u"http://ref.example/p"_s << u"a=1; b=2"_s
        << defaults + u"\r\nReferer: http://ref.example/p\r\nCookie: a=1; b=2"_s;
    // The line break is removed, so what follows stays within the Cookie value and does not become
    // a header line of its own.
    QTest::newRow("line breaks in a cookie text")
        << QString() << QString() << u"a=1\r\nX-Evil: 1"_s << defaults + u"\r\nCookie: a=1X-Evil: 1"_s;
}

void WebRequestTest::headerBlock()
{
    QFETCH(QString, headerText);
    QFETCH(QString, referrer);
    QFETCH(QString, cookies);
    QFETCH(QString, block);

    WebRequest request;
    request.headerText = headerText;
    request.referrer = referrer;
    request.cookieText = cookies;
    QCOMPARE(WebHeaders::assemble(request), block);
}

// Feeds in a name with a space, a line without a colon, control characters in a value and a blank
// line. The blank line matters most: sent as written, it would end the header block early.
void WebRequestTest::headerLinesCannotSmuggle()
{
    WebRequest request;
    request.headerText =
        u"User-Agent: RigMonitor\r\nBad Name: x\r\nno colon\r\nX-A: 1\u0000\u007f2\r\n\r\n"_s;
    QCOMPARE(WebHeaders::userAgent(request), u"RigMonitor"_s);
    QCOMPARE(WebHeaders::userAgent(WebRequest()), u"Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"_s);

    // Splitting the assembled block again gives the lines as separate headers, so the test sees
    // what remains and in which order.
    const WebHeaderList headers = WebHeaders::split(WebHeaders::assemble(request));
    QStringList names;
    for (const auto& [name, value] : headers)
        names.append(QString::fromLatin1(name));
    // The two malformed lines are gone without taking their neighbours along, and the defaults
    // follow the caller's lines.
    QCOMPARE(names,
             (QStringList{u"User-Agent"_s, u"X-A"_s, u"Accept"_s, u"Accept-Language"_s, u"Content-Type"_s}));
    // The value was 1, NUL, DEL, 2; the control characters are taken out and the rest of the value
    // is kept.
    QCOMPARE(headers.at(1).second, QByteArray("12"));
}

void WebRequestTest::cookieMerge_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("after");

    // Path and HttpOnly are attributes for the receiver and must not appear in the cookie text
    // sent back.
    QTest::newRow("new cookie") << u"a=1"_s << QByteArray("Set-Cookie: sid=xyz; Path=/; HttpOnly")
                                << u"a=1; sid=xyz"_s;
    // The new value keeps the old position, and the separator is written as "; " even where the
    // input had no space.
    QTest::newRow("new value in place")
        << u"sid=old;lang=zh"_s << QByteArray("Set-Cookie: sid=new") << u"sid=new; lang=zh"_s;
    // The value "deleted" removes a cookie even without an expiry date, and the header name is
    // matched in any case.
    QTest::newRow("deleted") << u"sid=old; lang=zh"_s << QByteArray("set-cookie: sid=deleted; path=/")
                             << u"lang=zh"_s;
    QTest::newRow("expired") << u"sid=old; lang=zh"_s
                             << QByteArray("Set-Cookie: lang=x; Expires=Thu, 01 Jan 2015 00:00:00 GMT")
                             << u"sid=old"_s;
    // The lines apply in order: a=1 is added, b=2 is added, then a is deleted, leaving b=2. The
    // status and Location lines are passed over.
    QTest::newRow("several lines") << QString()
                                   << QByteArray("HTTP/1.1 302 Found\r\nSet-Cookie: a=1\r\nLocation: /x\r\n"
                                                 "Set-Cookie: b=2\r\nSet-Cookie: a=deleted")
                                   << u"b=2"_s;
    QTest::newRow("part without value kept")
        << u"flag; a=1"_s << QByteArray("Set-Cookie: a=2") << u"flag; a=2"_s;
}

void WebRequestTest::cookieMerge()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, head);
    QFETCH(QString, after);
    // A fixed time keeps the expiry row independent of the day the test runs: 2015 lies before
    // this date.
    const QDateTime now(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    QCOMPARE(WebCookies::merge(before, WebCookies::fromHead(head), now), after);
}

void WebRequestTest::proxySetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("entries"); // scheme=host:port, sorted

    QTest::newRow("none") << QString() << true << QStringList();
    QTest::newRow("http only") << u"http=127.0.0.1:8080"_s << true << QStringList{u"http=127.0.0.1:8080"_s};
    QTest::newRow("two schemes") << u"http=a.example:1 ;https=b.example:2"_s << true
                                 << QStringList{u"http=a.example:1"_s, u"https=b.example:2"_s};
    // An entry without a scheme is stored under the empty key, hence nothing before the equals
    // sign; it applies to every scheme.
    QTest::newRow("every scheme") << u"proxy.example:3128"_s << true << QStringList{u"=proxy.example:3128"_s};
    QTest::newRow("port defaults to 80")
        << u"http=http://p.example"_s << true << QStringList{u"http=p.example:80"_s};
    // A space separates entries just as a semicolon does. A known scheme the client has no use for
    // is skipped, while the unknown one below makes the whole setting invalid.
    QTest::newRow("ftp skipped") << u"ftp=f.example:21 http=p.example:8080"_s << true
                                 << QStringList{u"http=p.example:8080"_s};
    QTest::newRow("no host") << u"http=:80"_s << false << QStringList();
    QTest::newRow("unknown scheme") << u"bogus=p.example:1"_s << false << QStringList();
    QTest::newRow("bad port") << u"http=p.example:99999"_s << false << QStringList();
    QTest::newRow("path") << u"http=p.example:80/x"_s << false << QStringList();
}

void WebRequestTest::proxySetting()
{
    QFETCH(QString, setting);
    QFETCH(bool, valid);
    QFETCH(QStringList, entries);

    const auto parsed = WebProxyFactory::parse(setting);
    QCOMPARE(parsed.has_value(), valid);
    // Invalid settings end here, as there are no entries to compare or to build a factory from.
    if (!parsed)
        return;
    QStringList got;
    for (auto it = parsed->cbegin(); it != parsed->cend(); ++it)
        got.append(it.key() + u'=' + it->hostName() + u':' + QString::number(it->port()));
    // Sorted so that the comparison does not depend on the container's order.
    got.sort();
    QCOMPARE(got, entries);

    // An address of a scheme without an entry goes direct.
    WebProxyFactory factory(*parsed);
    const QList<QNetworkProxy> forHttps =
        factory.queryProxy(QNetworkProxyQuery(QUrl(u"https://x.example/"_s)));
    QCOMPARE(forHttps.first().type() == QNetworkProxy::NoProxy,
             !parsed->contains(u"https"_s) && !parsed->contains(QString()));
}

// As with the other test factories, the object has no parent to delete it.
QObject* newWebRequestTest()
{
    return new WebRequestTest;
}

#include "tst_webrequest.moc"
