#include "riglink/protocol.h"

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

// Invalid UTF-8 becomes replacement characters.
QString decode(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Calls onItem(key, value) for every "%key:value!" in text.
template <typename OnItem> void forEachItem(std::string_view text, OnItem&& onItem)
{
    std::size_t pos = 0;
    for (;;) {
        const std::size_t percent = text.find('%', pos);
        if (percent == std::string_view::npos)
            return;
        const std::size_t colon = text.find(':', percent + 1);
        if (colon == std::string_view::npos)
            return;
        const std::size_t bang = text.find('!', colon + 1);
        if (bang == std::string_view::npos)
            return;
        onItem(text.substr(percent + 1, colon - percent - 1), text.substr(colon + 1, bang - colon - 1));
        pos = bang + 1;
    }
}

void readIdentity(std::string_view line, LineFields& fields)
{
    const std::size_t open = line.find('{');
    if (open == std::string_view::npos)
        return;
    const std::size_t close = line.find('}', open + 1);
    if (close == std::string_view::npos)
        return;
    forEachItem(line.substr(open + 1, close - open - 1), [&](std::string_view key, std::string_view value) {
        if (key == "pcid")
            fields.setOnce(StatusField::Pcid, value);
        else if (key == "version")
            fields.setOnce(StatusField::Version, value);
    });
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
    // One pass over the bytes; this runs for every line of every rig.
    LineFields fields;
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!p)
            break;
        const char* const name = p + 1;
        const char* colon = name;
        while (colon < end && *colon != ':' && *colon != '<' && *colon != '>')
            ++colon;
        if (colon == end)
            break;
        if (*colon != ':') { // "<...<" or "<...>": no tag here
            p = *colon == '<' ? colon : colon + 1;
            continue;
        }
        // Values can be long (the GPU text): two vectorised scans beat one byte loop.
        const char* const value = colon + 1;
        const auto* close = static_cast<const char*>(std::memchr(value, '>', std::size_t(end - value)));
        const auto* inner =
            static_cast<const char*>(std::memchr(value, '<', std::size_t((close ? close : end) - value)));
        if (inner) { // unclosed: fills nothing, the next tag starts here
            p = inner;
            continue;
        }
        if (!close)
            break;
        const std::string_view tagName(name, std::size_t(colon - name));
        for (const Tag& tag : Tags) {
            if (tag.name == tagName) {
                fields.setOnce(tag.field, std::string_view(value, std::size_t(close - value)));
                break;
            }
        }
        p = close + 1;
    }
    readIdentity(line, fields);
    return fields;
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

ParsedLine parseLine(std::string_view line)
{
    ParsedLine parsed;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return parsed;
    if (line[first] == '%') {
        parsed.config = parseRecordItems(line.substr(first));
        parsed.kind = parsed.config.isEmpty() ? LineKind::Noise : LineKind::Config;
        return parsed;
    }
    parsed.status = scanStatus(line);
    parsed.kind = parsed.status.empty() ? LineKind::Noise : LineKind::Status;
    return parsed;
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
