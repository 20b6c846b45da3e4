#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UpdateFile;

// What the update port and the update command say on the wire: pure
// functions of their input, used on the link thread.
namespace UpdateWire {

// The longest request head the port reads, and the longest result line.
inline constexpr std::size_t MaxRequestBytes = 8 * 1024;
inline constexpr std::size_t MaxResultBytes = 1024;

// "<SD:0>{%file:NAME!%size:N!%port:P!%sha256:HEX!}\n"; nullopt when the name
// cannot travel in an item.
std::optional<QByteArray> command(const UpdateFile& file, quint16 port);

// The fixed answer's head, CP936 text up to and with its empty line.
std::string responseHead(const QString& fileName, std::uint64_t size);

// The file a download asks for: the decoded target of "GET /NAME HTTP/1.x",
// as UTF-8 bytes. `head` is the request up to its empty line. nullopt when
// the request is not such a line.
std::optional<std::string> requestedName(std::string_view head);

// The line a rig sends back after the file's bytes.
struct RigResult {
    enum class Kind { Stored, Refused, Unknown } kind = Kind::Unknown;
    std::string sha256; // as the rig sent it, when stored
    QString reason;     // printable, when refused
};
RigResult parseResult(std::string_view line);

} // namespace UpdateWire
