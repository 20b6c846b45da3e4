// The rig link's line reader: LineFramer::feed, lineStart, scanStatus,
// parseStatus, hasStatusField. Input: bytes as they arrive from a rig.
//
// Properties:
//  - the framer gives the lines a plain split at "\n" gives (a "\r" before it
//    dropped), in whatever pieces the bytes arrive, and fails exactly when a
//    line is over its limit; it never holds more than the limit and one byte;
//  - its line views stay valid until the next feed();
//  - every field scanStatus finds is a view into the line, framed as the wire
//    format says (a tag's value between ":" and ">" with no "<" or ">" in it,
//    an identity item's value between ":" and "!");
//  - hasStatusField agrees with scanStatus, parseStatus with scanStatus, and
//    a later line's fields win a merge;
//  - a line written back from the fields found reads as the same fields.

#include "fuzzcheck.h"

#include "riglink/protocol.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The wire names, in the order of StatusField.
constexpr std::string_view TagNames[] = {"矿工",     "总算力", "Shares", "Rejected", "运行时间",
                                         "矿池延时", "GPU",    "币种",   "KH",       "code"};
constexpr int TagCount = 10;

struct Framed {
    std::vector<std::string> lines;
    bool failed = false;
    std::size_t buffered = 0;
};

// What a framer with this limit must give for the whole stream.
Framed reference(std::string_view bytes, std::size_t max)
{
    Framed out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = bytes.find('\n', start);
        if (nl == std::string_view::npos)
            break;
        std::string_view line = bytes.substr(start, nl - start);
        if (line.size() > max + 1) {
            out.failed = true;
            return out;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > max) {
            out.failed = true;
            return out;
        }
        out.lines.emplace_back(line);
        start = nl + 1;
    }
    const std::size_t tail = bytes.size() - start;
    if (tail > max + 1)
        out.failed = true;
    else
        out.buffered = tail;
    return out;
}

// Feeds the bytes in pieces of the given lengths (cycled), or whole when empty.
Framed frame(std::string_view bytes, std::size_t max, const std::vector<std::size_t>& pieces)
{
    LineFramer framer(max);
    Framed out;
    std::size_t at = 0;
    std::size_t next = 0;
    while (at < bytes.size() && !out.failed) {
        const std::size_t length =
            pieces.empty() ? bytes.size() : std::min(pieces[next++ % pieces.size()], bytes.size() - at);
        // A copy that dies after the next feed: the views must not outlive it.
        const std::string piece(bytes.substr(at, length));
        std::vector<std::string_view> views;
        const bool ok = framer.feed(piece, [&](std::string_view line) { views.push_back(line); });
        for (std::string_view line : views) // still valid: no feed since
            out.lines.emplace_back(line);
        FUZZ_CHECK(ok == !framer.failed());
        FUZZ_CHECK(framer.buffered() <= max + 1);
        out.failed = !ok;
        at += length;
    }
    if (out.failed) {
        FUZZ_CHECK(!framer.feed("a\n", [](std::string_view) { FUZZ_CHECK(false); }));
        FUZZ_CHECK(framer.buffered() == 0);
    }
    out.buffered = framer.buffered();
    return out;
}

bool within(std::string_view part, std::string_view whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void checkFields(std::string_view line, const LineFields& fields)
{
    for (int f = 0; f < StatusField::Count; ++f) {
        if (!fields.has(StatusField::Index(f)))
            continue;
        const std::string_view value = fields.values[f];
        FUZZ_CHECK(within(value, line));
        const std::size_t begin = std::size_t(value.data() - line.data());
        const std::size_t end = begin + value.size();
        const std::string_view before = line.substr(0, begin);
        if (f < TagCount) {
            FUZZ_CHECK(value.find_first_of("<>") == std::string_view::npos);
            FUZZ_CHECK(endsWith(before, "<" + std::string(TagNames[f]) + ":"));
            FUZZ_CHECK(end < line.size() && line[end] == '>');
        } else {
            FUZZ_CHECK(value.find('!') == std::string_view::npos);
            FUZZ_CHECK(endsWith(before, f == StatusField::Pcid ? "%pcid:" : "%version:"));
            FUZZ_CHECK(end < line.size() && line[end] == '!');
            // Inside the braced part that ends the line.
            const std::size_t close = line.find_last_not_of(" \t");
            FUZZ_CHECK(close != std::string_view::npos && line[close] == '}' && end < close);
            FUZZ_CHECK(line.substr(begin, close - begin).find('{') == std::string_view::npos);
        }
    }
}

// The line the fields came from, written afresh: tags in order, then the identity part.
std::string rewritten(const LineFields& fields)
{
    std::string line;
    for (int f = 0; f < TagCount; ++f) {
        if (fields.has(StatusField::Index(f)))
            line += "<" + std::string(TagNames[f]) + ":" + std::string(fields.values[f]) + ">";
    }
    if (fields.has(StatusField::Pcid) || fields.has(StatusField::Version)) {
        line += '{';
        if (fields.has(StatusField::Pcid))
            line += "%pcid:" + std::string(fields.values[StatusField::Pcid]) + "!";
        if (fields.has(StatusField::Version))
            line += "%version:" + std::string(fields.values[StatusField::Version]) + "!";
        line += '}';
    }
    return line;
}

void checkLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    const LineStart start = lineStart(line);
    if (first == std::string_view::npos)
        FUZZ_CHECK(start == LineStart::Blank);
    else if (line[first] == '%')
        FUZZ_CHECK(start == LineStart::Record);
    else if (line[first] == '<')
        FUZZ_CHECK(start == LineStart::Status);
    else
        FUZZ_CHECK(start == LineStart::Noise);

    const LineFields fields = scanStatus(line);
    FUZZ_CHECK(hasStatusField(line) == !fields.empty());
    checkFields(line, fields);

    const StatusReport report = parseStatus(line);
    FUZZ_CHECK(report.isEmpty() == fields.empty());
    for (int f = 0; f < StatusField::Count; ++f) {
        const auto field = StatusField::Index(f);
        FUZZ_CHECK(report.has(field) == fields.has(field));
        if (fields.has(field))
            FUZZ_CHECK(report.raw(field) == fields.values[f]);
    }

    const std::string again = rewritten(fields);
    const LineFields reread = scanStatus(again);
    // Tag text inside an identity value ("{%pcid:<GPU:1!...") may close
    // differently once the items around it are gone: then only the fields
    // the line had are compared.
    const bool tagTextInIdentity =
        (fields.has(StatusField::Pcid) && fields.values[StatusField::Pcid].find('<') != std::string_view::npos) ||
        (fields.has(StatusField::Version) &&
         fields.values[StatusField::Version].find('<') != std::string_view::npos);
    for (int f = 0; f < StatusField::Count; ++f) {
        const auto field = StatusField::Index(f);
        if (!tagTextInIdentity)
            FUZZ_CHECK(reread.has(field) == fields.has(field));
        if (fields.has(field))
            FUZZ_CHECK(reread.has(field) && reread.values[f] == fields.values[f]);
    }
}

// Later lines win, field by field; the report copies what it keeps.
void checkMerge(std::string_view earlier, std::string_view later)
{
    StatusReport merged = parseStatus(earlier);
    const std::string keep(later);
    merged.merge(scanStatus(keep));
    const LineFields a = scanStatus(earlier);
    const LineFields b = scanStatus(keep);
    for (int f = 0; f < StatusField::Count; ++f) {
        const auto field = StatusField::Index(f);
        FUZZ_CHECK(merged.has(field) == (a.has(field) || b.has(field)));
        if (b.has(field))
            FUZZ_CHECK(merged.raw(field) == b.values[f]);
        else if (a.has(field))
            FUZZ_CHECK(merged.raw(field) == a.values[f]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // A small limit, so that inputs reach it; and the link's own.
    const std::size_t small = 8 + (size > 0 ? data[0] % 120 : 0);
    std::vector<std::size_t> pieces;
    for (std::size_t i = 1; i < size && pieces.size() < 8; i += 7)
        pieces.push_back(1 + data[i] % 23);
    for (const std::size_t max : {small, MaxLineBytes}) {
        const Framed expected = reference(bytes, max);
        for (const auto& cut : {std::vector<std::size_t>{}, pieces, std::vector<std::size_t>{1}}) {
            const Framed got = frame(bytes, max, cut);
            FUZZ_CHECK(got.failed == expected.failed);
            FUZZ_CHECK(got.lines == expected.lines);
            FUZZ_CHECK(got.buffered == expected.buffered);
        }
    }

    const Framed lines = reference(bytes, MaxLineBytes);
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        checkLine(lines.lines[i]);
        if (i > 0)
            checkMerge(lines.lines[i - 1], lines.lines[i]);
    }
    // The whole input as one line too: long spans for the 16-byte scan.
    checkLine(bytes);
    return 0;
}
