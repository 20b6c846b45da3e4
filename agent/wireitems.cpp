/*
 * Reads and writes the monitor's line vocabulary in single passes, with no state between calls.
 * parseItems() copies keys and values, so its items outlive the text, while findItem() and
 * parseCommand() return views into their argument, which must stay alive and unchanged.
 * itemValue() serves the sending side, so that a value cannot end early when parseItems() reads it
 * back.
 */
#include "agent/wireitems.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::vector<WireItem> parseItems(std::string_view text)
{
    std::vector<WireItem> items;
    std::size_t pos = 0;
    // "%a:1!%b:2" gives just a = 1: b lacks its "!", and with none left in the text no later item
    // can be complete, so the loop ends.
    while ((pos = text.find('%', pos)) != std::string_view::npos) {
        const std::size_t colon = text.find(':', pos + 1);
        if (colon == std::string_view::npos)
            break;
        const std::size_t bang = text.find('!', colon + 1);
        if (bang == std::string_view::npos)
            break;
        items.push_back({std::string(text.substr(pos + 1, colon - pos - 1)),
                         std::string(text.substr(colon + 1, bang - colon - 1))});
        pos = bang + 1;
    }
    return items;
}

std::optional<std::string_view> findItem(const std::vector<WireItem>& items, std::string_view key)
{
    for (const WireItem& item : items)
        if (item.key == key)
            return std::string_view(item.value);
    return std::nullopt;
}

std::string itemValue(std::string_view text)
{
    std::string value(text);
    // Without the cast, UTF-8 bytes would be negative where char is signed and would be blanked
    // too.
    for (char& c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '!' || c == '%' || c == '{' || c == '}')
            c = ' ';
    return value;
}

std::optional<Command> parseCommand(std::string_view line)
{
    constexpr std::string_view Prefix = "<SD:";
    if (!line.starts_with(Prefix))
        return std::nullopt;
    std::size_t pos = Prefix.size();
    int code = 0;
    const std::size_t digitsStart = pos;
    // At most three digits: "<SD:007>" gives 7, but "<SD:0007>" stops at its fourth digit, which
    // is not ">", and is rejected.
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && pos - digitsStart < 3)
        code = code * 10 + (line[pos++] - '0');
    if (pos == digitsStart || pos >= line.size() || line[pos] != '>')
        return std::nullopt;
    const std::string_view rest = trimmed(line.substr(pos + 1));

    const bool needsPayload = code == 0 || code == 6 || code == 7;
    if (!needsPayload)
        return rest.empty() ? std::optional<Command>(Command{code, {}}) : std::nullopt;
    // The size is checked first because front() on an empty view is undefined; "{}" passes with an
    // empty payload.
    if (rest.size() < 2 || rest.front() != '{' || rest.back() != '}')
        return std::nullopt;
    return Command{code, rest.substr(1, rest.size() - 2)};
}

bool isSafeFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}
