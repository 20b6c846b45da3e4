#pragma once

#include <QString>

// Decodes the escapes of JavaScript's unescape(): "%XX" is the character with
// that code (0 to 255, no UTF-8 decoding), "%uXXXX" and "\uXXXX" are that
// UTF-16 unit, and any other character stays as it is, a "%" or "\u" that
// begins no complete escape included. An apostrophe (') comes back as the
// typographic one (’), as the monitor always has given it.
namespace Unescape {
QString unescape(const QString& text);
}
