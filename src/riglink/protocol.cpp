#include "riglink/protocol.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct Tag {
    std::string_view name; // UTF-8, as on the wire
    StatusField::Index field;
};

const Tag Tags[] = {
    {"矿工", StatusField::Miner},        {"总算力", StatusField::Speed},     {"Shares", StatusField::Shares},
    {"Rejected", StatusField::Rejected}, {"运行时间", StatusField::Newtime}, {"矿池延时", StatusField::Delay},
    {"GPU", StatusField::Gpu},           {"币种", StatusField::Coin},        {"KH", StatusField::Card},
    {"code", StatusField::Code},
};

// Invalid UTF-8 becomes replacement characters. A U+FEFF that begins a key
// or value is a character of it, not a byte order mark for fromUtf8 to drop.
QString decode(std::string_view bytes)
{
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (bytes.starts_with("\xEF\xBB\xBF"))
        text.prepend(QChar(0xFEFF));
    return text;
}

// Index of c in text from pos on, or npos. A plain loop: the spans searched
// here are a few bytes long, shorter than a library call costs.
std::size_t findByte(std::string_view text, char c, std::size_t pos)
{
    for (; pos < text.size(); ++pos) {
        if (text[pos] == c)
            return pos;
    }
    return std::string_view::npos;
}

bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The first "<" or ">" (and ":" when AlsoColon) from p on, or end. Sixteen
// bytes at a time where the processor can: this scan is most of the link's
// work under load, and a library call per name or value would cost more than
// the bytes themselves.
template <bool AlsoColon> const char* findTagByte(const char* p, const char* const end)
{
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    const __m128i close = _mm_set1_epi8('>');
    const __m128i colon = _mm_set1_epi8(':');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(bytes, close));
        if constexpr (AlsoColon)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, colon));
        if (const int mask = _mm_movemask_epi8(hits))
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    while (p < end && *p != '<' && *p != '>' && (!AlsoColon || *p != ':'))
        ++p;
    return p;
}

// Calls onItem(key, value) for every "%key:value!" in text.
template <typename OnItem> void forEachItem(std::string_view text, OnItem&& onItem)
{
    std::size_t pos = 0;
    for (;;) {
        const std::size_t percent = findByte(text, '%', pos);
        if (percent == std::string_view::npos)
            return;
        const std::size_t colon = findByte(text, ':', percent + 1);
        if (colon == std::string_view::npos)
            return;
        const std::size_t bang = findByte(text, '!', colon + 1);
        if (bang == std::string_view::npos)
            return;
        onItem(text.substr(percent + 1, colon - percent - 1), text.substr(colon + 1, bang - colon - 1));
        pos = bang + 1;
    }
}

// Calls onField(field, value) for the pcid and version items of the
// identity part, the "{...}" that ends the line: a miner name before it may
// hold braces of its own, even item-like text.
template <typename OnField> void forEachIdentityItem(std::string_view line, OnField&& onField)
{
    const std::size_t close = line.find_last_not_of(" \t");
    if (close == std::string_view::npos || close == 0 || line[close] != '}')
        return;
    const std::size_t open = line.rfind('{', close - 1);
    if (open == std::string_view::npos)
        return;
    forEachItem(line.substr(open + 1, close - open - 1), [&](std::string_view key, std::string_view value) {
        if (sameBytes(key, "pcid"))
            onField(StatusField::Pcid, value);
        else if (sameBytes(key, "version"))
            onField(StatusField::Version, value);
    });
}

// Calls onField(field, value) for every closed tag of a known name, in order,
// while it returns true.
template <typename OnField> void forEachTag(std::string_view line, OnField&& onField)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        if (*p != '<') {
            p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
            if (!p)
                return;
        }
        const char* const name = p + 1;
        const char* const colon = findTagByte<true>(name, end);
        if (colon == end)
            return;
        if (*colon != ':') { // "<...<" or "<...>": no tag here
            p = *colon == '<' ? colon : colon + 1;
            continue;
        }
        const char* const value = colon + 1;
        const char* const close = findTagByte<false>(value, end);
        if (close == end)
            return;
        if (*close == '<') { // unclosed: fills nothing, the next tag starts here
            p = close;
            continue;
        }
        const std::string_view tagName(name, std::size_t(colon - name));
        for (const Tag& tag : Tags) {
            if (sameBytes(tag.name, tagName)) {
                if (!onField(tag.field, std::string_view(value, std::size_t(close - value))))
                    return;
                break;
            }
        }
        p = close + 1;
    }
}

bool containsAny(QStringView s, QLatin1StringView chars)
{
    for (QChar c : s) {
        if (chars.contains(c))
            return true;
    }
    return false;
}

void appendItems(QByteArray& out, const QList<RecordItem>& items)
{
    for (const auto& [key, value] : items) {
        out += '%';
        out += key.toUtf8();
        out += ':';
        out += value.toUtf8();
        out += '!';
    }
}

} // namespace

LineFields scanStatus(std::string_view line)
{
    LineFields fields;
    forEachTag(line, [&](StatusField::Index field, std::string_view value) {
        fields.setOnce(field, value);
        return true;
    });
    forEachIdentityItem(
        line, [&](StatusField::Index field, std::string_view value) { fields.setOnce(field, value); });
    return fields;
}

bool hasStatusField(std::string_view line)
{
    bool found = false;
    forEachTag(line, [&](StatusField::Index, std::string_view) {
        found = true;
        return false;
    });
    if (!found)
        forEachIdentityItem(line, [&](StatusField::Index, std::string_view) { found = true; });
    return found;
}

LineStart lineStart(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return LineStart::Blank;
    switch (line[first]) {
    case '%':
        return LineStart::Record;
    case '<':
        return LineStart::Status;
    default:
        return LineStart::Noise;
    }
}

StatusReport parseStatus(std::string_view line)
{
    StatusReport report;
    report.merge(scanStatus(line));
    return report;
}

QList<RecordItem> parseRecordItems(std::string_view text)
{
    QList<RecordItem> items;
    forEachItem(text, [&](std::string_view key, std::string_view value) {
        items.append({decode(key), decode(value)});
    });
    return items;
}

QList<RecordItem> parseRecordItems(QStringView text)
{
    QList<RecordItem> items;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype percent = text.indexOf(u'%', pos);
        if (percent < 0)
            break;
        const qsizetype colon = text.indexOf(u':', percent + 1);
        if (colon < 0)
            break;
        const qsizetype bang = text.indexOf(u'!', colon + 1);
        if (bang < 0)
            break;
        items.append({text.sliced(percent + 1, colon - percent - 1).toString(),
                      text.sliced(colon + 1, bang - colon - 1).toString()});
        pos = bang + 1;
    }
    return items;
}

bool LineFramer::fail()
{
    m_failed = true;
    std::string().swap(m_partial);
    return false;
}

bool isSendableKey(QStringView key)
{
    return !key.isEmpty() && !containsAny(key, QLatin1StringView(":%!{}\r\n"));
}

bool isSendableValue(QStringView value)
{
    return !containsAny(value, QLatin1StringView("!}\r\n"));
}

qsizetype firstUnsendableItem(const QList<RecordItem>& items)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!isSendableKey(items[i].first) || !isSendableValue(items[i].second))
            return i;
    }
    return -1;
}

QByteArray encodeCommand(int code)
{
    return "<SD:" + QByteArray::number(code) + ">\n";
}

std::optional<QByteArray> encodeRecord(const QList<RecordItem>& items)
{
    if (firstUnsendableItem(items) >= 0)
        return std::nullopt;
    QByteArray out;
    appendItems(out, items);
    return out;
}

std::optional<QByteArray> encodeCommandWithRecord(int code, const QList<RecordItem>& items)
{
    if (firstUnsendableItem(items) >= 0)
        return std::nullopt;
    QByteArray out = "<SD:" + QByteArray::number(code) + ">{";
    appendItems(out, items);
    out += "}\n";
    return out;
}

std::optional<QByteArray> encodeCoinSwitch(const QList<RecordItem>& items)
{
    if (firstUnsendableItem(items) >= 0)
        return std::nullopt;
    QByteArray out = "<SD:" + QByteArray::number(RigCommand::SwitchCoin) + ">{ ";
    appendItems(out, items);
    out += "}\n";
    return out;
}
