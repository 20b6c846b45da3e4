#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line-level vocabulary shared with the monitor: record items
// "%key:value!" and command tags "<SD:n>" with an optional braced payload.

struct WireItem {
    std::string key;
    std::string value;
};

// Every "%key:value!" in text: the key ends at the first ":" after "%", the
// value at the next "!". An item without its "!" is not an item.
std::vector<WireItem> parseItems(std::string_view text);
// Value of the first item with this key, if any.
std::optional<std::string_view> findItem(const std::vector<WireItem>& items, std::string_view key);
// Text made fit to travel as one item value: "!", "%", "{", "}", line breaks
// and the other control characters, which would end the item, the payload or
// the line, or open another item on a reader less strict than ours, become
// blanks.
std::string itemValue(std::string_view text);

struct Command {
    int code = -1;
    std::string_view payload; // between the braces; empty when the tag has none
};

// Parses one command line (without "\n"). Tags 0, 6 and 7 need a payload
// "{...}" (a blank may follow "{"), the others nothing but blanks after ">".
// Malformed lines give nullopt.
std::optional<Command> parseCommand(std::string_view line);

// True for a plain file name that is safe to create inside a folder: not
// empty, not "." or "..", no path separator, no control character.
bool isSafeFileName(std::string_view name);
