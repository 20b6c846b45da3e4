// JavaScript's unescape(): Unescape::unescape. Input: text (UTF-8), and the
// same bytes as UTF-16 units to escape.
//
// Properties:
//  - the result is never longer than the text;
//  - a text without "%" or "\" comes back as it was, apostrophes typographic;
//  - any UTF-16 text (lone surrogates too), written with "%XX", "%uXXXX" and
//    "\uXXXX" escapes in either letter case and with plain characters, comes
//    back exactly.

#include "fuzzcheck.h"

#include "web/unescape.h"

#include <cstdint>
#include <cstring>

namespace {

QString hex(unsigned value, int digits, bool upper)
{
    QString text = QString::number(value, 16).rightJustified(digits, u'0');
    return upper ? text.toUpper() : text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString out = Unescape::unescape(text);
    FUZZ_CHECK(out.size() <= text.size());
    if (!text.contains(u'%') && !text.contains(u'\\')) {
        QString typographic = text;
        typographic.replace(u'\'', QChar(0x2019));
        FUZZ_CHECK(out == typographic);
    }

    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, std::size_t(units.size()) * 2);
    QString escaped;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const unsigned unit = units[i].unicode();
        const unsigned choice = (unit ^ unsigned(i)) % 5;
        const bool upper = (unit >> 3) & 1;
        if (unit != u'%' && unit != u'\\' && unit != u'\'' && choice == 0)
            escaped += QChar(char16_t(unit));
        else if (unit < 0x100 && choice <= 2)
            escaped += u'%' + hex(unit, 2, upper);
        else if (choice == 3)
            escaped += QStringLiteral("%u") + hex(unit, 4, upper);
        else
            escaped += QStringLiteral("\\u") + hex(unit, 4, upper);
    }
    FUZZ_CHECK(Unescape::unescape(escaped) == units);
    return 0;
}
