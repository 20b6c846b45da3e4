// JsonText::parse: a JSON text into a JsonNode tree, in one pass.

#include "web/jsontree.h"

#include "web/hexdigit.h"
#include "web/webtexts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

// Member names repeat (every record of an array has the same ones): the
// parser hands out one shared copy of a recent name instead of a new string
// for each member. Direct-mapped, like a CPU cache: a slot keeps the last
// name that hashed to it, so a miss costs little more than no cache.
class RecentNames {
public:
    QString get(QStringView text)
    {
        if (m_slots.empty()) // not before the first name: a short text may have none
            m_slots.resize(Size);
        // Length and three characters: cheap, and a collision costs only a miss.
        size_t hash = size_t(text.size());
        if (!text.isEmpty())
            hash = ((hash * 31 + text.front().unicode()) * 31 + text.back().unicode()) * 31 +
                   text[text.size() / 2].unicode();
        QString& slot = m_slots[hash % Size];
        if (slot != text)
            slot = text.toString();
        return slot;
    }

private:
    static constexpr size_t Size = 1024;
    std::vector<QString> m_slots;
};

// How many items (elements or members) each array and object of a text holds,
// in the order they open, found by one quick pass that follows only strings
// and brackets. The parser allocates each container at its final size from
// it: growing step by step would copy a large array several times over and
// touch about twice its memory. Only a hint: where a text is no JSON the
// count may be wrong, and the parse fails there anyway.
class ItemCounts {
public:
    ItemCounts(const char16_t* p, const char16_t* const end)
    {
        std::vector<size_t> open; // indexes into m_counts, innermost last
        for (; p != end; ++p) {
            // Most characters are none of these: pass them quickly.
            while (!isMarkup(*p)) {
                if (++p == end)
                    return;
            }
            switch (*p) {
            case u'"':
                // The closing quote is one no backslash escapes.
                for (++p; p != end && *p != u'"'; ++p) {
                    if (*p == u'\\' && p + 1 != end)
                        ++p;
                }
                if (p == end)
                    return;
                break;
            case u'[':
            case u'{': {
                if (open.size() > size_t(JsonText::MaxDepth))
                    return; // the parse stops before here
                open.push_back(m_counts.size());
                // One item and one more for each comma, unless it closes at once.
                const char16_t* next = p + 1;
                while (next != end && (*next == u' ' || *next == u'\t' || *next == u'\n' || *next == u'\r'))
                    ++next;
                m_counts.push_back(next != end && (*next == u']' || *next == u'}') ? 0 : 1);
                break;
            }
            case u']':
            case u'}':
                if (!open.empty())
                    open.pop_back();
                break;
            default: // ','
                if (!open.empty())
                    ++m_counts[open.back()];
                break;
            }
        }
    }

    // The count of the next container, at most `room` (the most the rest of
    // the text can hold): a wrong count asks for no more than a valid text of
    // that length would fill.
    size_t next(size_t room)
    {
        const size_t count = m_next < m_counts.size() ? m_counts[m_next] : 0;
        ++m_next;
        return std::min(count, room);
    }

private:
    static bool isMarkup(char16_t c)
    {
        static constexpr auto table = [] {
            std::array<bool, 128> markup{};
            for (const char c : {'"', '[', ']', '{', '}', ','})
                markup[size_t(c)] = true;
            return markup;
        }();
        return c < table.size() && table[c];
    }

    std::vector<std::uint32_t> m_counts;
    size_t m_next = 0;
};

// Reads the text through a pointer; a failure leaves it where the text stops
// being JSON, which the error names as a character position.
class Parser {
public:
    explicit Parser(QStringView text)
        : m_begin(text.utf16()), m_p(m_begin), m_end(m_begin + text.size()), m_counts(m_begin, m_end)
    {}

    bool parseDocument(JsonNode& out)
    {
        if (m_p != m_end && *m_p == 0xfeff)
            ++m_p;
        if (!parseValue(out, 0))
            return false;
        skipBlanks();
        return m_p == m_end;
    }

    QString error() const
    {
        QString text = WebTexts::JsonError;
        if (m_tooDeep)
            text += u'（' + WebTexts::JsonTooDeep + u'）';
        return text + WebTexts::AtCharacter + QString::number(m_p - m_begin);
    }

private:
    bool at(char16_t c) const { return m_p != m_end && *m_p == c; }

    void skipBlanks()
    {
        while (m_p != m_end && (*m_p == u' ' || *m_p == u'\t' || *m_p == u'\n' || *m_p == u'\r'))
            ++m_p;
    }

    bool take(std::u16string_view word)
    {
        if (size_t(m_end - m_p) < word.size() || !std::equal(word.begin(), word.end(), m_p))
            return false;
        m_p += word.size();
        return true;
    }

    bool parseValue(JsonNode& out, int depth)
    {
        skipBlanks();
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case u'{':
        case u'[':
            if (depth >= JsonText::MaxDepth) {
                m_tooDeep = true;
                return false;
            }
            return *m_p == u'{' ? parseObject(out, depth + 1) : parseArray(out, depth + 1);
        case u'"': {
            QString text;
            if (!parseString(text))
                return false;
            out = JsonNode::makeString(std::move(text));
            return true;
        }
        case u't':
        case u'f':
            if (!take(u"true") && !take(u"false"))
                return false;
            out = JsonNode::makeBoolean(m_p[-1] == u'e' && m_p[-2] == u'u'); // "true"
            return true;
        case u'n':
            if (!take(u"null"))
                return false;
            out = JsonNode();
            return true;
        default:
            return parseNumber(out);
        }
    }

    // Each item is read in its place in a container allocated at its final size.
    bool parseObject(JsonNode& out, int depth)
    {
        std::vector<JsonMember> members;
        members.reserve(m_counts.next(room()));
        ++m_p; // '{'
        skipBlanks();
        if (at(u'}')) {
            ++m_p;
            out = JsonNode::makeOfKind(JsonNode::Kind::Object);
            return true;
        }
        while (true) {
            skipBlanks();
            JsonMember& member = members.emplace_back();
            if (!at(u'"') || !parseString(member.name, &m_recentNames))
                return false;
            skipBlanks();
            if (!at(u':'))
                return false;
            ++m_p;
            if (!parseValue(member.value, depth))
                return false;
            skipBlanks();
            if (at(u',')) {
                ++m_p;
                continue;
            }
            if (at(u'}')) {
                ++m_p;
                break;
            }
            return false;
        }
        out = JsonNode::makeObject(std::move(members));
        return true;
    }

    bool parseArray(JsonNode& out, int depth)
    {
        std::vector<JsonNode> elements;
        elements.reserve(m_counts.next(room()));
        ++m_p; // '['
        skipBlanks();
        if (at(u']')) {
            ++m_p;
            out = JsonNode::makeOfKind(JsonNode::Kind::Array);
            return true;
        }
        while (true) {
            if (!parseValue(elements.emplace_back(), depth))
                return false;
            skipBlanks();
            if (at(u',')) {
                ++m_p;
                continue;
            }
            if (at(u']')) {
                ++m_p;
                break;
            }
            return false;
        }
        out = JsonNode::makeArray(std::move(elements));
        return true;
    }

    // Every item takes at least two characters (one and a comma) but the last.
    size_t room() const { return size_t(m_end - m_p) / 2 + 1; }

    // A string that holds no escape is taken from `recent` when given.
    bool parseString(QString& out, RecentNames* recent = nullptr)
    {
        ++m_p; // '"'
        // Most strings hold no escape: one copy of the text, at its exact size.
        const char16_t* end = m_p;
        while (end != m_end && *end != u'"' && *end != u'\\' && *end >= 0x20)
            ++end;
        if (end != m_end && *end == u'"') {
            const QStringView text(m_p, end - m_p);
            out = recent ? recent->get(text) : text.toString();
            m_p = end + 1;
            return true;
        }
        // Escapes only shorten the text: room for all of it up to the closing
        // quote (or the raw control character that makes it no string).
        while (end != m_end && *end != u'"' && *end >= 0x20)
            end += *end == u'\\' && end + 1 != m_end ? 2 : 1;
        out.reserve(end - m_p);

        const char16_t* run = m_p;
        while (m_p != m_end) {
            const char16_t c = *m_p;
            if (c == u'"') {
                out += QStringView(run, m_p);
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                ++m_p;
                continue;
            }
            out += QStringView(run, m_p);
            if (m_p + 1 == m_end)
                return false;
            const char16_t e = m_p[1];
            m_p += 2;
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                out += QChar(e);
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i, ++m_p) {
                    const int digit = m_p != m_end ? hexDigitValue(QChar(*m_p)) : -1;
                    if (digit < 0)
                        return false;
                    unit = char16_t(unit * 16 + digit);
                }
                out += QChar(unit);
                break;
            }
            default:
                m_p -= 2;
                return false;
            }
            run = m_p;
        }
        return false;
    }

    bool parseNumber(JsonNode& out)
    {
        const char16_t* const start = m_p;
        const auto digits = [this] {
            const char16_t* const from = m_p;
            while (m_p != m_end && *m_p >= u'0' && *m_p <= u'9')
                ++m_p;
            return m_p - from;
        };
        if (at(u'-'))
            ++m_p;
        const char16_t* const intStart = m_p;
        const qsizetype intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && *intStart == u'0'))
            return false;
        if (at(u'.')) {
            ++m_p;
            if (digits() == 0)
                return false;
        }
        if (at(u'e') || at(u'E')) {
            ++m_p;
            if (at(u'+') || at(u'-'))
                ++m_p;
            if (digits() == 0)
                return false;
        }
        // The characters are all ASCII by now; a usual number converts on the stack.
        const qsizetype length = m_p - start;
        char buffer[64];
        QByteArray longNumber;
        const char* latin = buffer;
        if (length <= qsizetype(sizeof buffer)) {
            std::copy(start, m_p, buffer);
        } else {
            longNumber = QStringView(start, length).toLatin1();
            latin = longNumber.constData();
        }
        double value = 0;
        if (!JsonText::readNumber(QLatin1String(latin, length), value))
            return false;
        out = JsonNode::makeNumber(value);
        return true;
    }

    const char16_t* const m_begin;
    const char16_t* m_p;
    const char16_t* const m_end;
    bool m_tooDeep = false;
    ItemCounts m_counts;
    RecentNames m_recentNames;
};

} // namespace

bool JsonText::parse(QStringView text, JsonNode& out, QString& error)
{
    Parser parser(text);
    JsonNode parsed;
    if (!parser.parseDocument(parsed)) {
        error = parser.error();
        return false;
    }
    out = std::move(parsed);
    error.clear();
    return true;
}
