/*
 * Sends requests through WebClient over loopback sockets and checks both ends: the WebAnswer the
 * caller receives and the requests the server recorded. A typical test starts a
 * LoopbackHttpServer, registers canned answers by path, sets the client's options where it needs
 * them, fetches, and then compares. Most fetches go through fetchAndWait(), which runs the event
 * loop until the callback delivers; the tests about callback timing and lifetime call fetch()
 * themselves. Servers and clients are local to each test, so recorded requests and options do not
 * carry over, while the clock and the test certificate are shared.
 */
#include "webtests.h"

#include "base/clock.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "support/loopbackhttpserver.h"
#include "support/testcertificate.h"
#include "web/patterns.h"
#include "web/webclient.h"
#include "web/webcookies.h"
#include "web/websettings.h"
#include "web/webtexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The slow answer in failures_data() is delayed by 4 * 1500 = 6000 ms, and fetchAndWait() waits
// 20000 ms. The client's own timeout therefore fires first, and the test sees a Timeout answer
// rather than none.
constexpr int ShortTimeoutMs = 1500;
// 1,048,576 bytes, a fiftieth of the 50 MB streams below, so those must run into the limit while
// the small text answers stay far under it.
constexpr qint64 SmallBodyLimit = 1024 * 1024;

// Runs one request and waits for its answer (tests only: the product never waits).
std::optional<WebAnswer> fetchAndWait(WebClient& client, const WebRequest& request, int waitMs = 20000)
{
    // The callback writes into this variable by reference. The context is declared after it and so
    // is destroyed before it: if the wait runs out, the request loses its context before the
    // reference goes stale.
    std::optional<WebAnswer> answer;
    QObject context;
    client.fetch(request, &context, [&answer](const WebAnswer& a) { answer = a; });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, waitMs);
    // Still empty when waitMs ran out, as the result of the wait is ignored. Callers have to check
    // the optional before they read the answer.
    return answer;
}

// Sets the address and leaves the rest at its defaults, including the verb, which is GET as the
// proxy test's request line shows. Tests that need POST or HEAD change the returned copy.
WebRequest get(const QString& address)
{
    WebRequest request;
    request.address = address;
    return request;
}

} // namespace

// Qt Test runs the private slots, and a slot named with the ending _data supplies the rows for the
// slot without it. A column name must match its QFETCH exactly, or the test aborts at run time.
class WebClientTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headersOnTheWire_data();
    void headersOnTheWire();
    void answerWithHeadAndCookies();
    void bodyIsBytesTextIsUtf8();
    void https_data();
    void https();
    void caFileSetting_data();
    void caFileSetting();
    void failures_data();
    void failures();
    void headOfALargeFile();
    void answerComesLaterNeverInsideFetch();
    void droppedWhenContextGoes();
    void redirectKeepsCookiesOnTheSite();
    void redirectToAnotherSiteDropsCookies();
    void postRedirectedBy303BecomesGet();
    void proxyGetsTheWholeAddress();
    void badSettingsAnswerEveryRequest();

private:
    // A member rather than a local, so it outlives the clients and the run log that the tests
    // build on it.
    SystemClock m_clock;
};

// Qt Test calls this first and runs none of the tests if it fails. A certificate that could not be
// made is thus reported once, with its reason, and not as a series of puzzling TLS errors.
void WebClientTest::initTestCase()
{
    QVERIFY2(TestCertificate::shared().isValid(), qPrintable(TestCertificate::shared().error));
}

void WebClientTest::headersOnTheWire_data()
{
    QTest::addColumn<WebVerb>("verb");
    QTest::addColumn<QString>("headerText");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("userAgent");
    QTest::addColumn<QByteArray>("accept");

    QTest::newRow("GET with defaults")
        << WebVerb::Get << QString() << QByteArray() << QByteArray("GET")
        << QByteArray("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)") << QByteArray("*/*");
    // User-Agent and Accept must replace the client's defaults, while X-Rig has no default and
    // must simply be passed on. The test looks for X-Rig by searching this header text.
    QTest::newRow("POST with own lines")
        << WebVerb::Post << u"User-Agent: RigMonitor/4.6\r\nAccept: application/json\r\nX-Rig: A01"_s
        << QByteArray("phone=13812345678&code=x") << QByteArray("POST") << QByteArray("RigMonitor/4.6")
        << QByteArray("application/json");
    QTest::newRow("HEAD") << WebVerb::Head << QString() << QByteArray() << QByteArray("HEAD")
                          << QByteArray("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)")
                          << QByteArray("*/*");
}

void WebClientTest::headersOnTheWire()
{
    QFETCH(WebVerb, verb);
    QFETCH(QString, headerText);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, userAgent);
    QFETCH(QByteArray, accept);

    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    server.setAnswer("/coins.json", CannedAnswer::json(R"({"coins":{}})"));

    WebClient client(m_clock);
    // The query is already percent-encoded and has to travel byte for byte. Decoding would turn
    // %5B into a bracket and encoding again would give %255B; the request line compared below
    // rules out both.
    WebRequest request = get(server.url(u"/coins.json?utf8=%E2%9C%93&factor%5Beth_hr%5D=1000"_s));
    request.verb = verb;
    request.headerText = headerText;
    request.body = body;
    request.referrer = u"http://ref.example/page"_s;
    request.cookieText = u"sid=abc; lang=zh"_s;
    const auto answer = fetchAndWait(client, request);
    QVERIFY(answer);
    QVERIFY2(answer->ok(), qPrintable(answer->errorText() + answer->detail));

    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest& seen = server.requests().first();
    QCOMPARE(seen.requestLine, method + " /coins.json?utf8=%E2%9C%93&factor%5Beth_hr%5D=1000 HTTP/1.1");
    // The port belongs in the Host line because the server does not listen on http's default port
    // 80.
    QCOMPARE(seen.header("Host"), "127.0.0.1:" + QByteArray::number(server.serverPort()));
    QCOMPARE(seen.header("User-Agent"), userAgent);
    QCOMPARE(seen.header("Accept"), accept);
    QCOMPARE(seen.header("Accept-Language"), QByteArray("zh-cn"));
    // Expected in every row, so GET and HEAD carry the form type too although their bodies are
    // empty.
    QCOMPARE(seen.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(seen.header("Referer"), QByteArray("http://ref.example/page"));
    QCOMPARE(seen.header("Cookie"), QByteArray("sid=abc; lang=zh"));
    QCOMPARE(seen.body, body);
    if (headerText.contains(u"X-Rig"))
        QCOMPARE(seen.header("X-Rig"), QByteArray("A01"));
    // Looking up a header by name would not reveal a second line of that name. Counting the lines
    // catches a default Accept sent beside the caller's own; the comparison covers the whole name,
    // so Accept-Language does not count.
    int acceptLines = 0;
    for (const auto& [name, value] : seen.headers)
        acceptLines += name.compare("Accept", Qt::CaseInsensitive) == 0;
    QCOMPARE(acceptLines, 1);
}

void WebClientTest::answerWithHeadAndCookies()
{
    LoopbackHttpServer server;
    QVERIFY(server.start());
    CannedAnswer canned = CannedAnswer::json(R"({"code":1,"msg":"ok"})");
    // Two headers of the same name must stay two cookies. Joining them with a comma would be
    // ambiguous, since the Expires date below contains one.
    canned.withHeader("Set-Cookie", "sid=new; Path=/");
    canned.withHeader("Set-Cookie", "token=deleted; Expires=Thu, 01 Jan 1970 00:00:01 GMT");
    canned.withHeader("X-Served-By", "loopback");
    server.setAnswer("/bind", canned);

    WebClient client(m_clock);
    const auto answer = fetchAndWait(client, get(server.url(u"/bind"_s)));
    QVERIFY(answer && answer->ok());
    QCOMPARE(answer->status, 200);
    QCOMPARE(answer->body, QByteArray(R"({"code":1,"msg":"ok"})"));
    QVERIFY(answer->head.startsWith("HTTP/1.1 200 OK\r\n"));
    // The leading line break ties the match to the start of a header line, so the text cannot be
    // found inside another header's value.
    QVERIFY(answer->head.contains("\r\nX-Served-By: loopback"));
    QVERIFY(answer->head.contains("\r\nSet-Cookie: sid=new; Path=/"));
    QCOMPARE(answer->cookies.size(), 2);
    // Traced through: sid takes the new value in its old place, lang is untouched, and token goes
    // because its new value is "deleted" and its date lies in 1970. The result is "sid=new;
    // lang=zh".
    QCOMPARE(WebCookies::merge(u"sid=old; lang=zh; token=t"_s, answer->cookies, m_clock.now()),
             u"sid=new; lang=zh"_s);
    QVERIFY(answer->errorText().isEmpty());

    // No cookie jar: the next request carries only the cookies its caller gives.
    QVERIFY(fetchAndWait(client, get(server.url(u"/bind"_s))));
    QCOMPARE(server.requests().size(), 2);
    QVERIFY(!server.requests().at(1).hasHeader("Cookie"));
}

void WebClientTest::bodyIsBytesTextIsUtf8()
{
    LoopbackHttpServer server;
    QVERIFY(server.start());
    // The three bytes e6 af 8f are one character in UTF-8, while ff and fe can occur nowhere in
    // valid UTF-8. One body thus covers both good and bad input.
    server.setAnswer("/help", CannedAnswer::text("<strong>0.0123 ZEC \xe6\xaf\x8f Ksol/s</strong>\xff\xfe"));
    WebClient client(m_clock);
    const auto answer = fetchAndWait(client, get(server.url(u"/help"_s)));
    QVERIFY(answer && answer->ok());
    // The body keeps the bad bytes as received; decoding happens in text() and must not change the
    // body.
    QVERIFY(answer->body.endsWith("\xff\xfe"));
    // Bad bytes become U+FFFD; the rest still reads and matches.
    QVERIFY(answer->text().contains(QChar::ReplacementCharacter));
    // The pattern contains the decoded character, so it matches only if the three bytes became
    // one. The lazy group then stops before " ZEC" and yields 0.0123.
    QCOMPARE(Pattern::cut(u"<strong>(.*?) ZEC 每 Ksol/s</strong>"_s, answer->text()), u"0.0123"_s);
}

void WebClientTest::https_data()
{
    QTest::addColumn<bool>("trustTestCertificate");
    QTest::addColumn<WebError>("error");
    QTest::newRow("trusted") << true << WebError::None;
    QTest::newRow("unknown certificate refused") << false << WebError::Tls;
}

// Runs the same exchange with and without the test certificate as a CA file. Trust is the one
// thing that differs, so the Tls error in the second row comes from certificate checking and not
// from the server.
void WebClientTest::https()
{
    QFETCH(bool, trustTestCertificate);
    QFETCH(WebError, error);

    LoopbackHttpServer server(LoopbackHttpServer::Scheme::Https);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    server.setAnswer("/v1/pubticker/ZECUSD", CannedAnswer::json(R"({"last_price":"245.52"})"));

    WebClient client(m_clock);
    WebOptions options;
    // Shorter than the 20000 ms of fetchAndWait(), so a stalled handshake comes back as an answer
    // with an error instead of an empty optional.
    options.timeoutMs = 10000;
    if (trustTestCertificate)
        options.caFile = TestCertificate::shared().caFile;
    QVERIFY(client.setOptions(options));
    const auto answer = fetchAndWait(client, get(server.url(u"/v1/pubticker/ZECUSD"_s)));
    QVERIFY(answer);
    QCOMPARE(answer->error, error);
    if (error == WebError::None) {
        QCOMPARE(Pattern::cut(uR"p("last_price":"(.*?)")p"_s, answer->text()), u"245.52"_s);
    } else {
        QVERIFY(answer->body.isEmpty());
        QVERIFY(!answer->errorText().isEmpty());
        QVERIFY(server.requests().isEmpty()); // nothing was sent to a server we could not verify
    }
}

void WebClientTest::caFileSetting_data()
{
    QTest::addColumn<QString>("named"); // the setting: a file in the program folder, or a path
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<WebError>("error");
    QTest::addColumn<QString>("said"); // the run log's one entry, before the path

    // caFileSetting() swaps this text for the real certificate in PEM form, which does not have to
    // exist yet when the rows are built.
    const QByteArray ca = "the test CA";
    QTest::newRow("no setting: the system's certificates only")
        << QString() << QByteArray() << WebError::Tls << QString();
    QTest::newRow("the company CA") << u"company-ca.pem"_s << ca << WebError::None << QString();
    // Covers two things at once: a space in the file name, and a comment line before the PEM
    // block.
    QTest::newRow("the company CA among text")
        << u"ca bundle.pem"_s << "# our CA\n" + ca << WebError::None << QString();
    QTest::newRow("missing") << u"gone.pem"_s << QByteArray() << WebError::Tls << WebTexts::CaFileMissing;
    QTest::newRow("not a certificate")
        << u"ca.pem"_s << QByteArray("just text\n") << WebError::Tls << WebTexts::CaFileNoCertificate;
    // The path exists but is a folder, so the log must say unreadable and not missing.
    QTest::newRow("a folder") << u"."_s << QByteArray() << WebError::Tls << WebTexts::CaFileUnreadable;
}

// Follows the CA setting from the configuration to a real TLS connection. A usable file makes the
// request succeed; an unusable one gives a log entry and a Tls error, because the system's
// certificates do not cover the test server.
void WebClientTest::caFileSetting()
{
    QFETCH(QString, named);
    QFETCH(QByteArray, content);
    QFETCH(WebError, error);
    QFETCH(QString, said);

    // A server whose certificate a CA of the operator's own signed.
    const TestCertificate& certificate = TestCertificate::shared();
    QVERIFY2(certificate.isValid(), qPrintable(certificate.error));
    LoopbackHttpServer server(LoopbackHttpServer::Scheme::Https);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    server.setAnswer("/x", CannedAnswer::text("x"));

    QTemporaryDir folder;
    // Rows without content write nothing. That keeps gone.pem missing, and it avoids opening the
    // folder itself for writing in the "." row.
    if (!content.isEmpty()) {
        QFile file(folder.filePath(named));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // replace() changes the fetched copy in place; content without the marker, like "just
        // text", is written as it is. The file closes at the end of this block, so the data is on
        // disk before the settings are applied.
        file.write(content.replace("the test CA", certificate.certificate.toPem()));
    }
    Settings settings(folder.filePath(u"config.ini"_s), folder.filePath(u"install.ini"_s));
    settings.setValue(SettingKeys::CaFile, named);
    RunLog log(m_clock);
    WebClient client(m_clock);
    // The temporary folder plays the program folder, against which a bare file name is resolved.
    // The setting must be stored before this call, which reads it.
    applyWebSettings(client, settings, folder.path(), log);

    const auto answer = fetchAndWait(client, get(server.url(u"/x"_s)));
    QVERIFY(answer);
    // Never BadSetting: a CA file that cannot be used leaves the system's certificates working.
    QCOMPARE(answer->error, error);
    if (said.isEmpty()) {
        QVERIFY(log.entries().empty());
    } else {
        // Exactly one entry, made of the message followed by the absolute path with the platform's
        // separators. For gone.pem that is the text of CaFileMissing and then the folder's path
        // ending in gone.pem.
        QCOMPARE(log.entries().size(), size_t(1));
        QCOMPARE(log.entries().front().text,
                 said + QDir::toNativeSeparators(QDir(folder.path()).absoluteFilePath(named)));
    }
}

void WebClientTest::failures_data()
{
    QTest::addColumn<CannedAnswer>("canned");
    QTest::addColumn<WebError>("error");
    // 0 means the status is not compared, as in the timeout and redirect rows.
    QTest::addColumn<int>("status");

    CannedAnswer never;
    never.mode = CannedAnswer::Mode::NeverAnswer;
    CannedAnswer slow = CannedAnswer::text("late");
    slow.delayMs = 4 * ShortTimeoutMs;
    CannedAnswer huge;
    huge.mode = CannedAnswer::Mode::Stream;
    // 50 * 1024 * 1024 = 52,428,800 bytes, sent as a stream, against a limit of 1,048,576.
    huge.streamBytes = 50 * 1024 * 1024;
    // Copied after the mode and size are set, so the two cases differ in nothing but the announced
    // length. Without it the client learns of the excess only by counting what arrives.
    CannedAnswer hugeUnannounced = huge;
    hugeUnannounced.announceLength = false;
    CannedAnswer halfWay = CannedAnswer::text(QByteArray(4000, 'p'));
    halfWay.mode = CannedAnswer::Mode::CloseHalfWay;

    QTest::newRow("never answers") << never << WebError::Timeout << 0;
    QTest::newRow("answers too late") << slow << WebError::Timeout << 0;
    QTest::newRow("status 500") << CannedAnswer::text("boom", 500) << WebError::ErrorStatus << 500;
    QTest::newRow("status 404") << CannedAnswer::text("gone", 404) << WebError::ErrorStatus << 404;
    QTest::newRow("50 MB body") << huge << WebError::BodyTooLarge << 200;
    QTest::newRow("50 MB body, length not told") << hugeUnannounced << WebError::BodyTooLarge << 200;
    // The status line arrived before the connection broke, so status 200 stands beside the error.
    // Callers must therefore go by ok() and not by the status alone.
    QTest::newRow("closes half-way") << halfWay << WebError::Interrupted << 200;
    // The target is the very path under which failures() registers each canned answer, so
    // following it leads back to the same redirect until the client gives up.
    QTest::newRow("redirects to itself")
        << CannedAnswer::redirect(302, "/case") << WebError::BadRedirect << 0;
}

// Each row must end in exactly one kind of error with a readable text, a body within the limit and
// no request left pending.
void WebClientTest::failures()
{
    QFETCH(CannedAnswer, canned);
    QFETCH(WebError, error);
    QFETCH(int, status);

    LoopbackHttpServer server;
    QVERIFY(server.start());
    server.setAnswer("/case", canned);
    WebClient client(m_clock);
    WebOptions options;
    options.timeoutMs = ShortTimeoutMs;
    options.maxBodyBytes = SmallBodyLimit;
    QVERIFY(client.setOptions(options));

    const auto answer = fetchAndWait(client, get(server.url(u"/case"_s)));
    QVERIFY(answer);
    QCOMPARE(answer->error, error);
    QVERIFY(!answer->ok());
    QVERIFY(!answer->errorText().isEmpty());
    if (status != 0)
        QCOMPARE(answer->status, status);
    // Holds for every row, with or without an announced length. Where the length was announced,
    // this upper bound is all that is asked of the body.
    QVERIFY(answer->body.size() <= SmallBodyLimit);
    if (error == WebError::BodyTooLarge && !canned.announceLength)
        QCOMPARE(answer->body.size(), SmallBodyLimit); // read up to the limit, then cut
    if (error == WebError::ErrorStatus)
        QCOMPARE(answer->body, canned.body); // the server's own words stay readable
    // The request must leave the pending count once its answer is delivered, after a failure too;
    // otherwise the count would grow with each error.
    QCOMPARE(client.pendingCount(), 0);
}

// A HEAD answer announces the length of a body that is not sent. The limit of 1 MB must not be
// applied to that announcement, or asking for the size of a 50 MB file would fail with
// BodyTooLarge.
void WebClientTest::headOfALargeFile()
{
    LoopbackHttpServer server;
    QVERIFY(server.start());
    CannedAnswer file;
    file.mode = CannedAnswer::Mode::Stream;
    file.streamBytes = 50 * 1024 * 1024;
    server.setAnswer("/agent.zip", file);
    WebClient client(m_clock);
    WebOptions options;
    options.maxBodyBytes = SmallBodyLimit;
    QVERIFY(client.setOptions(options));

    WebRequest request = get(server.url(u"/agent.zip"_s));
    request.verb = WebVerb::Head;
    const auto answer = fetchAndWait(client, request);
    QVERIFY(answer);
    QVERIFY2(answer->ok(), qPrintable(answer->errorText()));
    QVERIFY2(answer->head.contains("\r\nContent-Length: 52428800"), answer->head.constData());
    QVERIFY(answer->body.isEmpty());
}

// Callers may rely on fetch() returning before their callback runs. One case fails on the address
// itself, without any network, where answering on the spot would be tempting; the other fails on
// connecting.
void WebClientTest::answerComesLaterNeverInsideFetch()
{
    WebClient client(m_clock);
    QTcpServer closed; // a port that was free a moment ago and listens no more
    // Port 0 lets the system pick a free port.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    const struct {
        QString address;
        WebError error;
    } cases[] = {{u"ftp://127.0.0.1/x"_s, WebError::InvalidAddress},
                 {u"http://127.0.0.1:%1/x"_s.arg(port), WebError::NoConnection}};
    for (const auto& c : cases) {
        std::optional<WebAnswer> answer;
        QObject context;
        client.fetch(get(c.address), &context, [&answer](const WebAnswer& a) { answer = a; });
        // The event loop has not run since fetch(), so an answer here could only have come from
        // inside the call.
        QVERIFY(!answer.has_value());
        // Runs the event loop until the answer comes; a plain check would fail, as nothing would
        // deliver it.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->error, c.error);
        QVERIFY(!answer->errorText().isEmpty());
    }
}

void WebClientTest::droppedWhenContextGoes()
{
    LoopbackHttpServer server;
    QVERIFY(server.start());
    CannedAnswer never;
    never.mode = CannedAnswer::Mode::NeverAnswer;
    server.setAnswer("/wait", never);

    // Declared outside the block, so the counter is still valid if a callback should fire after
    // the client is gone.
    int calls = 0;
    {
        WebClient client(m_clock);
        // On the heap, so the test can delete it while the request is running and the client lives
        // on.
        auto* context = new QObject;
        client.fetch(get(server.url(u"/wait"_s)), context, [&calls](const WebAnswer&) { ++calls; });
        // Waits until the server has the request, so that the delete hits one truly in flight and
        // not one still to be sent.
        QTRY_COMPARE(server.requests().size(), 1);
        delete context;
        QTRY_COMPARE(client.pendingCount(), 0);
        // A request still running when the client goes is dropped as well.
        QObject other;
        client.fetch(get(server.url(u"/wait"_s)), &other, [&calls](const WebAnswer&) { ++calls; });
        QTRY_COMPARE(server.requests().size(), 2);
    }
    // Lets the event loop run a little longer, so a callback still queued would be counted before
    // the check for zero.
    QTest::qWait(50);
    QCOMPARE(calls, 0);
}

void WebClientTest::redirectKeepsCookiesOnTheSite()
{
    LoopbackHttpServer server;
    QVERIFY(server.start());
    CannedAnswer login = CannedAnswer::redirect(302, "/final?x=1");
    // Set on the redirect itself and not on the final page. The client has to carry it to the next
    // step and also report it in the final answer's cookies.
    login.withHeader("Set-Cookie", "sid=s1");
    server.setAnswer("/login", login);
    server.setAnswer("/final", CannedAnswer::text("done"));

    WebClient client(m_clock);
    WebRequest request = get(server.url(u"/login"_s));
    request.cookieText = u"lang=zh"_s;
    const auto answer = fetchAndWait(client, request);
    QVERIFY(answer && answer->ok());
    QCOMPARE(answer->body, QByteArray("done"));
    QCOMPARE(answer->url.path(), u"/final"_s);
    QCOMPARE(answer->cookies.size(), 1);
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(1).target, QByteArray("/final?x=1"));
    // The caller's cookie comes first and the redirect's is appended, in the order
    // WebCookies::merge gives.
    QCOMPARE(server.requests().at(1).header("Cookie"), QByteArray("lang=zh; sid=s1"));
}

// Both servers have the same loopback host and differ in port, so a different port is enough to
// count as another site.
void WebClientTest::redirectToAnotherSiteDropsCookies()
{
    LoopbackHttpServer first;
    LoopbackHttpServer second;
    QVERIFY(first.start() && second.start());
    first.setAnswer("/go", CannedAnswer::redirect(301, second.url(u"/there"_s).toLatin1()));
    second.setAnswer("/there", CannedAnswer::text("there"));

    WebClient client(m_clock);
    WebRequest request = get(first.url(u"/go"_s));
    request.cookieText = u"sid=secret"_s;
    request.headerText = u"Authorization: Bearer t0k3n\r\nX-Rig: A01"_s;
    const auto answer = fetchAndWait(client, request);
    QVERIFY(answer && answer->ok());
    QCOMPARE(second.requests().size(), 1);
    const RecordedRequest& seen = second.requests().first();
    QVERIFY(!seen.hasHeader("Cookie"));
    QVERIFY(!seen.hasHeader("Authorization"));
    // The redirect removes credentials but not the caller's other header lines.
    QCOMPARE(seen.header("X-Rig"), QByteArray("A01"));

    // Never from https down to http.
    LoopbackHttpServer secure(LoopbackHttpServer::Scheme::Https);
    QVERIFY(secure.start());
    secure.setAnswer("/down", CannedAnswer::redirect(302, second.url(u"/there"_s).toLatin1()));
    WebOptions options;
    // With the certificate trusted, the handshake succeeds and the redirect is actually received;
    // otherwise the request would end in a Tls error and show nothing about the step down to http.
    options.caFile = TestCertificate::shared().caFile;
    QVERIFY(client.setOptions(options));
    const auto down = fetchAndWait(client, get(secure.url(u"/down"_s)));
    QVERIFY(down);
    QCOMPARE(down->error, WebError::BadRedirect);
    // Still the one request from the first half: the refused redirect never reached the second
    // server.
    QCOMPARE(second.requests().size(), 1);
}

void WebClientTest::postRedirectedBy303BecomesGet()
{
    LoopbackHttpServer server;
    QVERIFY(server.start());
    server.setAnswer("/submit", CannedAnswer::redirect(303, "/result"));
    server.setAnswer("/result", CannedAnswer::text("ok"));

    WebClient client(m_clock);
    WebRequest request = get(server.url(u"/submit"_s));
    request.verb = WebVerb::Post;
    request.body = "a=1";
    const auto answer = fetchAndWait(client, request);
    QVERIFY(answer && answer->ok());
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(0).method, QByteArray("POST"));
    QCOMPARE(server.requests().at(1).method, QByteArray("GET"));
    QVERIFY(server.requests().at(1).body.isEmpty());

    // A request that must not be redirected sends nothing on.
    server.setAnswer("/message", CannedAnswer::redirect(307, "/result"));
    // Starts from a fresh request, so the body "a=1" of the first half is not carried over.
    request = get(server.url(u"/message"_s));
    request.verb = WebVerb::Post;
    request.followRedirects = false;
    const auto refused = fetchAndWait(client, request);
    QVERIFY(refused);
    QCOMPARE(refused->error, WebError::BadRedirect);
    // Two requests from the first half plus the one to /message make three; a followed redirect
    // would have added a fourth.
    QCOMPARE(server.requests().size(), 3);
}

void WebClientTest::proxyGetsTheWholeAddress()
{
    LoopbackHttpServer proxy;
    QVERIFY(proxy.start());
    proxy.setAnswer("/coins.json", CannedAnswer::json(R"({"coins":{}})"));

    WebClient client(m_clock);
    WebOptions options;
    options.proxy = u"http=127.0.0.1:%1"_s.arg(proxy.serverPort());
    QVERIFY(client.setOptions(options));
    // The .invalid domain is reserved and does not resolve, so an answer can come only by way of
    // the proxy.
    const auto answer = fetchAndWait(client, get(u"http://stats.rigmon.invalid/coins.json?x=1"_s));
    QVERIFY(answer);
    QVERIFY2(answer->ok(), qPrintable(answer->errorText() + answer->detail));
    QCOMPARE(proxy.requests().size(), 1);
    // A proxy needs the full address in the request line to know where to forward; a direct
    // request sends just path and query, as headersOnTheWire() checks.
    QCOMPARE(proxy.requests().first().requestLine,
             QByteArray("GET http://stats.rigmon.invalid/coins.json?x=1 HTTP/1.1"));
}

// After setOptions() has returned false, requests are not sent with the old or default options but
// answered with BadSetting, until valid options are set.
void WebClientTest::badSettingsAnswerEveryRequest()
{
    LoopbackHttpServer server;
    QVERIFY(server.start());
    server.setAnswer("/x", CannedAnswer::text("x"));
    WebClient client(m_clock);

    WebOptions options;
    options.caFile = u"/nonexistent/ca.pem"_s;
    QVERIFY(!client.setOptions(options));
    auto answer = fetchAndWait(client, get(server.url(u"/x"_s)));
    QVERIFY(answer);
    QCOMPARE(answer->error, WebError::BadSetting);

    // Starts again from the defaults, so the bad CA file is gone and the proxy text alone causes
    // the second refusal.
    options = WebOptions();
    options.proxy = u"bogus=1"_s;
    QVERIFY(!client.setOptions(options));
    answer = fetchAndWait(client, get(server.url(u"/x"_s)));
    QVERIFY(answer);
    QCOMPARE(answer->error, WebError::BadSetting);
    QVERIFY(server.requests().isEmpty());

    QVERIFY(client.setOptions(WebOptions()));
    answer = fetchAndWait(client, get(server.url(u"/x"_s)));
    QVERIFY(answer && answer->ok());
}

// The object gets no parent, so no parent will delete it; that is left to the caller.
QObject* newWebClientTest()
{
    return new WebClientTest;
}

#include "tst_webclient.moc"
