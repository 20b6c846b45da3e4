/*
 * Shortens text for display, reads the number at its front and compares texts so that "rig9" comes
 * before "rig10". The functions share no state and do not call one another. Only ASCII digits
 * count as digits here.
 */
#include "console/tablevalues.h"

#include "base/printabletext.h"

#include <algorithm>
#include <charconv>

namespace {

// QChar::isDigit() would also accept digits of other scripts, which std::from_chars cannot read.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

QString shownText(const QString& value)
{
    // Cutting first bounds the work below, however long the value is.
    const QStringView kept = QStringView(value).left(MaxShownChars);
    const bool hasControl = std::any_of(kept.begin(), kept.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0);
    });
    if (!hasControl && kept.size() == value.size())
        return value;
    // The same printable form as the run log's, cut again: caret notation is longer.
    QString out = hasControl ? printableLine(kept).left(MaxShownChars) : kept.toString();
    if (out.size() < value.size())
        out += u'…';
    return out;
}

// Text after the number is ignored: "12.5 MH/s" gives 12.5 and "1.2.3" gives 1.2, while "-3" and
// "." fail. On failure *value is left untouched.
bool leadingNumber(QStringView text, double* value)
{
    text = text.trimmed();
    // Room for any hashrate a rig can report; longer digit runs are garbage.
    char buffer[64];
    int length = 0;
    bool digits = false;
    bool point = false;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        // Checked before writing: 64 characters fit, the next one makes the call fail.
        if (length == int(sizeof buffer))
            return false;
        buffer[length++] = char(c.unicode());
    }
    if (!digits)
        return false;
    double parsed = 0;
    // Needs no terminating null and ignores the locale, so the point is the decimal mark
    // everywhere.
    const auto result = std::from_chars(buffer, buffer + length, parsed);
    if (result.ec != std::errc())
        return false;
    *value = parsed;
    return true;
}

// A result of 0 does not mean identical texts: "rig007" and "rig7" compare equal.
int naturalCompare(QStringView a, QStringView b, Qt::CaseSensitivity cs)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            // Compare digit runs by value: length without leading zeros, then digits.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && isAsciiDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isAsciiDigit(b[ej]))
                ++ej;
            // Without leading zeros the longer run is the larger number, so 9 comes before 10 and
            // no run is too long to compare.
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            continue;
        }
        const bool fold = cs == Qt::CaseInsensitive;
        const char16_t ca = fold ? a[i].toCaseFolded().unicode() : a[i].unicode();
        const char16_t cb = fold ? b[j].toCaseFolded().unicode() : b[j].unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // Compares what is left, not the full lengths: "a001" and "a1" both end with nothing left and
    // are equal, while "rig" comes before "rig1".
    const qsizetype restA = a.size() - i;
    const qsizetype restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}
