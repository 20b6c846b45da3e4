/*
 * Decodes in one pass from left to right: each step either turns a whole escape into one UTF-16
 * unit or copies a single character, so decoded text is never decoded again.
 */
#include "web/unescape.h"

#include "web/hexdigit.h"

namespace {

// The value of `count` hex digits at text[from], or -1.
int hexAt(const QString& text, qsizetype from, int count)
{
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexDigitValue(text[from + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString Unescape::unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const bool percent = c == u'%';
        const bool backslashU = c == u'\\' && i + 1 < text.size() && text[i + 1] == u'u';
        if (percent || backslashU) {
            if (backslashU || (i + 1 < text.size() && text[i + 1] == u'u')) {
                if (const int unit = hexAt(text, i + 2, 4); unit >= 0) {
                    out += QChar(char16_t(unit));
                    i += 6;
                    continue;
                }
            } else if (const int code = hexAt(text, i + 1, 2); code >= 0) {
                out += QChar(char16_t(code));
                i += 3;
                continue;
            }
        }
        // An incomplete escape falls through to here and only its first character is copied, so
        // "%%41" gives "%A". A decoded apostrophe ("%27") never reaches this line and stays plain.
        out += c == u'\'' ? QChar(0x2019) : c;
        ++i;
    }
    return out;
}
