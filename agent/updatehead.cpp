/*
 * Checks the head of an update server's answer and takes from it the body length and the file
 * name. parseUpdateHead() converts the whole head to UTF-8, splits it into lines, tests the
 * status, collects two header fields and then validates them. The first problem found goes into
 * head.error and ends the parse, so callers must test error before using the other fields.
 * requestTarget() serves the other direction, building the path for the GET.
 */
#include "agent/updatehead.h"

#include "agent/wireitems.h"

#include <charconv>
#include <iconv.h>
#include <vector>

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The file name of a Content-Disposition value: filename="..." or a bare token.
std::optional<std::string_view> dispositionFileName(std::string_view value)
{
    for (std::size_t pos = 0; (pos = value.find(';', pos)) != std::string_view::npos;) {
        // Starting after a ';' skips the disposition type. param runs to the end of the value, so
        // the name's own end is found below.
        std::string_view param = trimmed(value.substr(pos + 1));
        pos += 1;
        const std::size_t eq = param.find('=');
        if (eq == std::string_view::npos || !equalsIgnoringCase(trimmed(param.substr(0, eq)), "filename"))
            continue;
        std::string_view name = trimmed(param.substr(eq + 1));
        if (name.starts_with('"')) {
            const std::size_t close = name.find('"', 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            // The closing quote ends the name, so filename="a;b.bin" gives a;b.bin, while the bare
            // form below stops at the first ';'.
            return name.substr(1, close - 1);
        }
        return trimmed(name.substr(0, name.find(';')));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> cp936ToUtf8(std::string_view text)
{
    iconv_t cd = iconv_open("UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(text.size() * 3 + 4, '\0'); // one CP936 byte can become three UTF-8 bytes
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv returns -1 for bytes that are invalid or cut off in mid-character, so a damaged head
    // is refused whole.
    if (done == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string requestTarget(std::string_view fileName)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string target = "/";
    for (const char c : fileName) {
        // Unsigned, because a negative char shifted right would index outside Hex. A space becomes
        // %20 and the byte 0xE4 becomes %E4.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            target += c;
        } else {
            target += '%';
            target += Hex[u >> 4];
            target += Hex[u & 0xf];
        }
    }
    return target;
}

UpdateHead parseUpdateHead(std::string_view rawHead)
{
    UpdateHead head;
    if (rawHead.size() > MaxUpdateHeadBytes) {
        head.error = "head over 16 KiB";
        return head;
    }
    const std::optional<std::string> text = cp936ToUtf8(rawHead);
    if (!text) {
        head.error = "head is not CP936 text";
        return head;
    }
    // These views point into *text, which therefore must stay unchanged until the results are
    // copied out.
    std::vector<std::string_view> lines;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        // Without a final "\r\n", end is npos and substr takes all that remains, so the last line
        // is kept.
        lines.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    const std::string_view status = lines.empty() ? std::string_view() : lines.front();
    const std::size_t space = status.find(' ');
    // "HTTP/1.1 200 OK" and "HTTP/1.1 200" pass. "HTTP/1.1 2000" does not, as a space must follow
    // the three digits if anything does.
    if (!status.starts_with("HTTP/1.") || space == std::string_view::npos ||
        status.substr(space + 1, 3) != "200" || (status.size() > space + 4 && status[space + 4] != ' ')) {
        head.error = "server answered \"" + std::string(status.substr(0, 80)) + "\"";
        return head;
    }

    std::optional<std::string_view> length, fileName;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(lines[i].substr(0, colon));
        const std::string_view value = trimmed(lines[i].substr(colon + 1));
        if (equalsIgnoringCase(name, "Content-Length")) {
            // Repeats with the same text are accepted. Differing ones would leave the body's end
            // undecided; the comparison is textual, so 10 and 010 also differ.
            if (length && *length != value) {
                head.error = "two different Content-Length lines";
                return head;
            }
            length = value;
        } else if (equalsIgnoringCase(name, "Content-Disposition")) {
            // The last such line wins, even when it yields no name.
            fileName = dispositionFileName(value);
        }
    }

    if (!length) {
        head.error = "no Content-Length";
        return head;
    }
    std::uint64_t bytes = 0;
    const auto [ptr, ec] = std::from_chars(length->data(), length->data() + length->size(), bytes);
    // from_chars stops at the first non-digit, so "12x" leaves ptr at the x and fails the end
    // test. A number too large for 64 bits sets ec.
    if (length->empty() || ec != std::errc() || ptr != length->data() + length->size()) {
        head.error = "Content-Length \"" + std::string(length->substr(0, 40)) + "\" is not a number";
        return head;
    }
    if (bytes > MaxUpdateBytes) {
        head.error = "Content-Length " + std::string(*length) + " is over 256 MiB";
        return head;
    }
    if (!fileName) {
        head.error = "no file name in Content-Disposition";
        return head;
    }
    // takeHead() joins this name to the target folder, so it is checked before it leaves the
    // parser.
    if (!isSafeFileName(*fileName)) {
        head.error = "refused file name \"" + std::string(fileName->substr(0, 80)) + "\"";
        return head;
    }
    // Copied, since the view would dangle once text is gone.
    head.fileName = std::string(*fileName);
    head.length = bytes;
    return head;
}
