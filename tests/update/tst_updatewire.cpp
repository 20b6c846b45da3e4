/*
 * Checks the texts of the update exchange on their own, without a socket: the command that offers
 * a file, the head that precedes the file, the name taken from a rig's request and the result line
 * it sends back. Each test runs over a table of rows, and expected texts are written out byte by
 * byte, so a change in order, case or line ends fails. The encodings differ by direction: command
 * and request carry names in UTF-8, the response head in CP936.
 */
#include "tst_updatewire.h"

#include "support/testfiles.h"
#include "update/updatefile.h"
#include "update/updatewire.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Makes the nested enum usable as a test data column; the macro has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(UpdateWire::RigResult::Kind)

namespace {

// CP936 bytes, written out as the rig will read them.
const QByteArray ServerCp936 = QByteArray::fromHex("e1b0c2f5bff3b9a4cec4bcfeb8fcd0c2"); // 岚迈矿工文件更新
const QByteArray ChineseNameCp936 = QByteArray::fromHex("bff3b9a4b3ccd0f2") + ".exe"; // 矿工程序.exe

// The view does not own its bytes: the array passed in has to outlive it, so pass a named variable
// and not a temporary that ends before the view is used.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

void UpdateWireTest::command_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain name") << u"agent_new.exe"_s;
    // The link is UTF-8; only the download's head is CP936.
    QTest::newRow("Chinese name") << u"矿工程序.exe"_s;
}

void UpdateWireTest::command()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The zero byte is deliberate. The _ba literal keeps its full length, 19 bytes, where a
    // conversion from a plain C string would stop after three.
    const QByteArray bytes = "MZ\x90\0\x03 the new agent"_ba;
    QVERIFY(writeBytes(dir.filePath(name), bytes));
    const auto file = UpdateFile::take(dir.filePath(name), dir.path()).file;
    QVERIFY(file);

    // Worked out here from the original bytes, so it also proves that the private copy has the
    // same content.
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    const QByteArray expected = "<SD:0>{%file:" + name.toUtf8() +
                                "!%size:" + QByteArray::number(bytes.size()) + "!%port:4490!%sha256:" + hash +
                                "!}\n";
    const std::optional<QByteArray> sent = UpdateWire::command(*file, 4490);
    // The command can come back empty, so this has to hold before the value is read below.
    QVERIFY(sent);
    QCOMPARE(*sent, expected);
}

void UpdateWireTest::responseHead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<QByteArray>("head");

    QTest::newRow("plain name") << u"agent_new.exe"_s << 1048576ull
                                << "HTTP/1.1 200 OK\r\n"
                                   "Server: " +
                                       ServerCp936 +
                                       "\r\n"
                                       "Content-Disposition: attachment; filename=\"agent_new.exe\"\r\n"
                                       "Content-Length: 1048576\r\n"
                                       "\r\n";
    // 268435456 is 256 * 1024 * 1024. responseHead() takes just a name and a number, so no file of
    // that size is needed.
    QTest::newRow("Chinese name, at the limit")
        << u"矿工程序.exe"_s << 268435456ull
        << "HTTP/1.1 200 OK\r\n"
           "Server: " +
               ServerCp936 + "\r\nContent-Disposition: attachment; filename=\"" + ChineseNameCp936 +
               "\"\r\n"
               "Content-Length: 268435456\r\n"
               "\r\n";
    // Taken literally, not as a placeholder.
    QTest::newRow("name that looks like a placeholder")
        << u"%2%1.exe"_s << 7ull
        << "HTTP/1.1 200 OK\r\n"
           "Server: " +
               ServerCp936 +
               "\r\n"
               "Content-Disposition: attachment; filename=\"%2%1.exe\"\r\n"
               "Content-Length: 7\r\n"
               "\r\n";
}

void UpdateWireTest::responseHead()
{
    QFETCH(QString, name);
    QFETCH(qulonglong, size);
    QFETCH(QByteArray, head);
    QCOMPARE(QByteArray::fromStdString(UpdateWire::responseHead(name, size)), head);
}

void UpdateWireTest::requestedName_data()
{
    // The rows carry the head without its closing blank line, as requestedName() is given it here.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("name"); // UTF-8

    QTest::newRow("plain") << "GET /agent_new.exe HTTP/1.1\r\nHost: 10.0.0.5"_ba << true
                           << "agent_new.exe"_ba;
    QTest::newRow("request line only") << "GET /agent_new.exe HTTP/1.1"_ba << true << "agent_new.exe"_ba;
    // The escapes are turned back into UTF-8 bytes, so the result can be compared with a name
    // without further conversion.
    QTest::newRow("UTF-8 written as %XX")
        << "GET /%E7%9F%BF%E5%B7%A5%E7%A8%8B%E5%BA%8F.exe HTTP/1.1\r\nHost: x"_ba << true
        << u"矿工程序.exe"_s.toUtf8();
    // %20 becomes a blank and %2e a dot; hex digits count in either case.
    QTest::newRow("lowercase %xx, a blank")
        << "GET /my%20agent%2eexe HTTP/1.1"_ba << true << "my agent.exe"_ba;
    QTest::newRow("HTTP/1.0") << "GET /agent_new.exe HTTP/1.0"_ba << true << "agent_new.exe"_ba;
    // The second line looks like a request too, but b.exe must not win over a.exe.
    QTest::newRow("only the first line counts")
        << "GET /a.exe HTTP/1.1\r\nGET /b.exe HTTP/1.1"_ba << true << "a.exe"_ba;

    // A broken escape makes the whole request invalid; the percent sign is not passed on as a
    // plain character.
    QTest::newRow("% not followed by hex") << "GET /a%G1.exe HTTP/1.1"_ba << false << QByteArray();
    // The character after the 4 is the blank before the version, which must not be taken for a hex
    // digit.
    QTest::newRow("% one digit short") << "GET /a.exe%4 HTTP/1.1"_ba << false << QByteArray();
    QTest::newRow("% last") << "GET /a.exe% HTTP/1.1"_ba << false << QByteArray();
    QTest::newRow("POST") << "POST /agent_new.exe HTTP/1.1"_ba << false << QByteArray();
    QTest::newRow("lowercase method") << "get /agent_new.exe HTTP/1.1"_ba << false << QByteArray();
    QTest::newRow("no version") << "GET /agent_new.exe"_ba << false << QByteArray();
    QTest::newRow("HTTP/2") << "GET /agent_new.exe HTTP/2"_ba << false << QByteArray();
    QTest::newRow("no slash") << "GET agent_new.exe HTTP/1.1"_ba << false << QByteArray();
    // Exactly one blank separates the parts of the request line, so this row and the two below it
    // are refused and not tidied up.
    QTest::newRow("two blanks after GET") << "GET  /agent_new.exe HTTP/1.1"_ba << false << QByteArray();
    QTest::newRow("two blanks before the version")
        << "GET /agent_new.exe  HTTP/1.1"_ba << false << QByteArray();
    QTest::newRow("blank after the version")
        << "GET /agent_new.exe HTTP/1.1 \r\nHost: x"_ba << false << QByteArray();
    // Empty input must give no name and must not be read past its end.
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void UpdateWireTest::requestedName()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, valid);
    QFETCH(QByteArray, name);
    const std::optional<std::string> got = UpdateWire::requestedName(view(head));
    QCOMPARE(got.has_value(), valid);
    // Rows that expect no name stop here, since an empty optional must not be read.
    if (got)
        QCOMPARE(QByteArray::fromStdString(*got), name);
}

void UpdateWireTest::parseResult_data()
{
    using Kind = UpdateWire::RigResult::Kind;
    // Without the newline: parseResult() is given the bare line.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("sha256");
    // At most 200 characters are kept, so the row with 300 comes back as its first 200.
    QTest::addColumn<QString>("reason");

    const QByteArray hash = QByteArray(64, 'a');
    QTest::newRow("stored with its hash")
        << "%result:stored!%sha256:" + hash + "!" << Kind::Stored << hash << QString();
    // Fields are found by their keys, so their order does not matter.
    QTest::newRow("hash first") << "%sha256:" + hash + "!%result:stored!" << Kind::Stored << hash
                                << QString();
    // The missing hash comes back as an empty string, and the kind is still Stored.
    QTest::newRow("stored without a hash")
        << "%result:stored!"_ba << Kind::Stored << QByteArray() << QString();
    QTest::newRow("refused with a reason") << "%result:refused!%reason:sha256 mismatch!"_ba << Kind::Refused
                                           << QByteArray() << u"sha256 mismatch"_s;
    QTest::newRow("refused, no reason")
        << "%result:refused!"_ba << Kind::Refused << QByteArray() << QString();
    // The reason goes to the run log: bounded.
    QTest::newRow("refused, long reason") << "%result:refused!%reason:" + QByteArray(300, 'x') + "!"
                                          << Kind::Refused << QByteArray() << QString(200, u'x');
    // The hash is still read when the result word is not known, so the kind alone says whether the
    // line makes sense.
    QTest::newRow("another word") << "%result:maybe!%sha256:" + hash + "!" << Kind::Unknown << hash
                                  << QString();
    // Text without any of the fields gives Unknown with empty values, the same as an empty line.
    QTest::newRow("garbage") << "HTTP/1.1 200 OK"_ba << Kind::Unknown << QByteArray() << QString();
    QTest::newRow("empty") << QByteArray() << Kind::Unknown << QByteArray() << QString();
}

void UpdateWireTest::parseResult()
{
    QFETCH(QByteArray, line);
    QFETCH(UpdateWire::RigResult::Kind, kind);
    QFETCH(QByteArray, sha256);
    QFETCH(QString, reason);
    // The view points into line, which lives to the end of this function.
    const UpdateWire::RigResult result = UpdateWire::parseResult(view(line));
    QCOMPARE(result.kind, kind);
    QCOMPARE(QByteArray::fromStdString(result.sha256), sha256);
    QCOMPARE(result.reason, reason);
}
