/*
 * Builds the two texts sent to a rig, the update command and the head of the HTTP answer, and
 * reads the two that come back, the download request and the result line. Nothing is kept between
 * calls. A malformed request gives nullopt, while a result line that makes no sense still gives a
 * RigResult, of kind Unknown.
 */
#include "update/updatewire.h"

#include "base/cp936.h"
#include "base/printabletext.h"
#include "riglink/protocol.h"
#include "update/updatefile.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

namespace UpdateWire {

std::optional<QByteArray> command(const UpdateFile& file, quint16 port)
{
    return encodeCommandWithRecord(RigCommand::Update,
                                   {{QStringLiteral("file"), file.name()},
                                    {QStringLiteral("size"), QString::number(file.size())},
                                    {QStringLiteral("port"), QString::number(port)},
                                    {QStringLiteral("sha256"), QString::fromLatin1(file.sha256())}});
}

std::string responseHead(const QString& fileName, std::uint64_t size)
{
    // Both values go into one arg() call, which fills the places in a single pass: a file name
    // containing "%2" stays as it is instead of taking the size.
    const QString head = QStringLiteral("HTTP/1.1 200 OK\r\n"
                                        "Server: 岚迈矿工文件更新\r\n"
                                        "Content-Disposition: attachment; filename=\"%1\"\r\n"
                                        "Content-Length: %2\r\n"
                                        "\r\n")
                             .arg(fileName, QString::number(size));
    return Cp936::encode(head).toStdString();
}

std::optional<std::string> requestedName(std::string_view head)
{
    const std::string_view line = head.substr(0, head.find("\r\n"));
    constexpr std::string_view method = "GET /";
    if (!line.starts_with(method))
        return std::nullopt;
    // The first space ends the target, so a name must carry its spaces as %20. "GET /a b.exe
    // HTTP/1.1" leaves "b.exe HTTP/1.1" as the version and is turned down.
    const std::size_t space = line.find(' ', method.size());
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view version = line.substr(space + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return std::nullopt;
    const std::string_view target = line.substr(method.size(), space - method.size());
    std::string name;
    name.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '%') {
            name += target[i];
            continue;
        }
        // Both digits must lie inside the target: "%41" gives 4 * 16 + 1 = 65, 'A', while "a%4"
        // ends too early and fails the whole request.
        if (i + 2 >= target.size() || hexValue(target[i + 1]) < 0 || hexValue(target[i + 2]) < 0)
            return std::nullopt;
        name += char(hexValue(target[i + 1]) * 16 + hexValue(target[i + 2]));
        i += 2;
    }
    // May be empty, as for "GET / HTTP/1.1", and its bytes are not checked to be valid UTF-8.
    return name;
}

RigResult parseResult(std::string_view line)
{
    RigResult result;
    QString kind;
    // Items may come in any order, the last of a repeated one wins, and unknown ones are skipped.
    // The hash is kept without a check of its form.
    for (const RecordItem& item : parseRecordItems(line)) {
        if (item.first == u"result")
            kind = item.second;
        else if (item.first == u"sha256")
            result.sha256 = item.second.toStdString();
        else if (item.first == u"reason")
            result.reason = printableLine(item.second.left(200));
    }
    if (kind == u"stored")
        result.kind = RigResult::Kind::Stored;
    else if (kind == u"refused")
        result.kind = RigResult::Kind::Refused;
    return result;
}

} // namespace UpdateWire
