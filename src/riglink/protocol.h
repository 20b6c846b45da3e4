#pragma once

#include "riglink/linkevent.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// The rig link's wire format: UTF-8 lines ending in "\n". Everything here is a
// pure function of its input and works on raw bytes, because it runs on the
// link thread for every line of every rig.

// Command codes of "<SD:n>".
namespace RigCommand {
inline constexpr int Update = 0; // payload {%file:..!%size:..!%port:..!}
inline constexpr int RestartMiner = 1;
inline constexpr int RestartRig = 2;
inline constexpr int GetConfig = 3; // answered by a configuration record
inline constexpr int StartMining = 4;
inline constexpr int StopMining = 5;
inline constexpr int SetConfig = 6;  // payload: the configuration record
inline constexpr int SwitchCoin = 7; // payload after "{ "
inline constexpr int ToTray = 8;
} // namespace RigCommand

inline constexpr std::size_t MaxLineBytes = 64 * 1024;

// Splits a byte stream into lines. A line longer than the limit is an error:
// the framer stops, and the caller closes the connection. It never holds more
// than one unfinished line, so its memory stays below the limit.
class LineFramer {
public:
    explicit LineFramer(std::size_t maxLineBytes = MaxLineBytes) : m_max(maxLineBytes) {}

    // Calls onLine(std::string_view) for every complete line in bytes, without
    // its "\n" or "\r\n". The views stay valid until the next feed() as long
    // as bytes does, so that a caller may take a read's lines together. Returns false
    // once a line is over the limit; nothing more is accepted after that.
    template <typename OnLine> bool feed(std::string_view bytes, OnLine&& onLine);

    bool failed() const { return m_failed; }
    // Bytes of the unfinished line held back.
    std::size_t buffered() const { return m_partial.size(); }

private:
    bool fail();

    std::string m_partial;
    std::string m_completed; // the line m_partial grew into, until the next feed()
    std::size_t m_max;
    bool m_failed = false;
};

template <typename OnLine> bool LineFramer::feed(std::string_view bytes, OnLine&& onLine)
{
    if (m_failed)
        return false;
    m_completed.clear();
    if (m_completed.capacity() > 4096) // a long line once must not pin memory for good
        std::string().swap(m_completed);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // One byte of slack for the "\r" of a line of exactly the limit.
    const std::size_t hold = m_max + 1;
    while (p < end) {
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        const std::size_t piece = std::size_t((nl ? nl : end) - p);
        if (m_partial.size() + piece > hold)
            return fail();
        if (!nl) {
            m_partial.append(p, piece);
            return true;
        }
        std::string_view line(p, piece);
        if (!m_partial.empty()) {
            m_partial.append(p, piece);
            m_partial.swap(m_completed);
            line = m_completed;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > m_max)
            return fail();
        onLine(line);
        p = nl + 1;
    }
    return true;
}

// One status line: tags "<NAME:value>" and the identity part "{%pcid:..!%version:..!}",
// the braced part that ends the line (a miner name may hold braces of its own).
// A tag whose value meets a "<" before its ">" is unclosed and fills nothing.
// The first closed tag of each name counts. Allocates nothing.
LineFields scanStatus(std::string_view line);
StatusReport parseStatus(std::string_view line);
// Whether scanStatus would find any field; stops at the first.
bool hasStatusField(std::string_view line);

// Every item "%key:value!": the key runs to the first ":" after "%", the value
// to the next "!" (so values may hold ":", never "!").
QList<RecordItem> parseRecordItems(std::string_view text);
QList<RecordItem> parseRecordItems(QStringView text);

// A line by its first character that is not blank: nothing at all, a
// record ("%...", a configuration), a status line ("<...", when scanStatus
// finds a field in it; noise when not), or noise (anything else, whatever
// tag-like text it holds).
enum class LineStart { Blank, Record, Status, Noise };
LineStart lineStart(std::string_view line);

// Commands to a rig. A record travels as items "%key:value!"; a key that is
// empty or holds ":", "%", "!", "{", "}" or a line break, or a value that holds
// "!", "}" or a line break, would arrive as something else, so the encoders
// refuse such records (std::nullopt) rather than send them corrupted.
bool isSendableKey(QStringView key);
bool isSendableValue(QStringView value);
// Index of the first item that cannot travel, or -1.
qsizetype firstUnsendableItem(const QList<RecordItem>& items);

// "<SD:n>\n"
QByteArray encodeCommand(int code);
// "%k:v!%k:v!" (no line end)
std::optional<QByteArray> encodeRecord(const QList<RecordItem>& items);
// "<SD:n>{%k:v!...}\n": SetConfig, Update.
std::optional<QByteArray> encodeCommandWithRecord(int code, const QList<RecordItem>& items);
// "<SD:7>{ %coin:..!...}\n": the coin switch (a blank after the brace).
std::optional<QByteArray> encodeCoinSwitch(const QList<RecordItem>& items);
