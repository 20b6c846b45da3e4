#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The head of the update server's answer: CP936 lines ending in CR LF up to
// an empty line, "HTTP/1.1 200 OK", Content-Disposition with the file name and
// Content-Length.
struct UpdateHead {
    std::string error;    // empty when the head is usable
    std::string fileName; // UTF-8, checked with isSafeFileName()
    std::uint64_t length = 0;
};

inline constexpr std::size_t MaxUpdateHeadBytes = 16 * 1024;
inline constexpr std::uint64_t MaxUpdateBytes = 256ull * 1024 * 1024;

// `head` is everything before the empty line (CR LF CR LF), still in CP936.
UpdateHead parseUpdateHead(std::string_view head);

// CP936 (GB2312 as Windows writes it) to UTF-8; nullopt for bytes that are
// not CP936 text.
std::optional<std::string> cp936ToUtf8(std::string_view text);
// The request line's target for a file name: "/" and the name with every
// byte outside the unreserved set written as %XX.
std::string requestTarget(std::string_view fileName);
