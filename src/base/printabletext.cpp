/*
 * Walks the text once and holds a line break back until another character follows it, so a run
 * gives one separator and a trailing run none.
 */
#include "base/printabletext.h"

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0x0085;
}

} // namespace

QString printableLine(QStringView text)
{
    QString line;
    line.reserve(text.size() + 8);
    bool pendingBreak = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (isLineBreak(c)) {
            // Stays false while nothing has been written, which drops leading breaks.
            pendingBreak = !line.isEmpty();
            continue;
        }
        if (pendingBreak) {
            line += u" / ";
            pendingBreak = false;
        }
        if (c < 0x20) {
            line += u'^';
            // ESC is 0x1b; adding 0x40 gives 0x5b, '['.
            line += QChar(char16_t(c + 0x40));
        } else if (c == 0x7f) {
            line += u"^?";
        } else if (c >= 0x80 && c < 0xa0) {
            line += QStringLiteral("<U+%1>").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
        } else {
            line += qc;
        }
    }
    return line;
}
