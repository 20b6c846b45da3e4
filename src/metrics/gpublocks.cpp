#include "metrics/gpublocks.h"

#include <algorithm>

namespace GpuBlocks {

namespace {

constexpr int MaxDigits = 3;

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The number of one to MaxDigits digits at pos, moving pos past the digits
// read; -1 when there are none or too many.
int digitsAt(QStringView text, qsizetype& pos)
{
    int value = 0;
    int digits = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        if (++digits > MaxDigits)
            return -1;
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    return digits == 0 ? -1 : value;
}

// The digits right before the block's first ℃; -1 when there are none or too many.
int celsiusOf(QStringView block)
{
    const qsizetype degree = block.indexOf(u'℃');
    if (degree <= 0)
        return -1;
    qsizetype start = degree;
    while (start > 0 && degree - start <= MaxDigits && isDigit(block[start - 1]))
        --start;
    if (start == degree || degree - start > MaxDigits)
        return -1;
    return digitsAt(block, start);
}

} // namespace

GpuBlockReadings read(QStringView text)
{
    GpuBlockReadings found;
    // Where the current block's "]" is, once looked for: a block without one
    // must not send every later block searching to the end of the text again.
    qsizetype close = -1;
    qsizetype at = text.indexOf(u"GPU");
    while (at >= 0 && found.size() < MaxGpus) {
        qsizetype pos = at + 3;
        const int gpu = digitsAt(text, pos);
        const qsizetype next = text.indexOf(u"GPU", pos);
        if (gpu >= 0 && pos < text.size() && text[pos] == u'[') {
            const qsizetype open = pos + 1;
            if (close < open) {
                close = text.indexOf(u']', open);
                if (close < 0)
                    close = text.size();
            }
            const qsizetype end = next < 0 ? close : std::min(close, next);
            const int celsius = celsiusOf(text.sliced(open, end - open));
            const bool repeated =
                std::any_of(found.cbegin(), found.cend(), [gpu](const auto& r) { return r.gpu == gpu; });
            if (celsius >= 0 && !repeated)
                found.append({gpu, celsius});
        }
        at = next;
    }
    return found;
}

} // namespace GpuBlocks
