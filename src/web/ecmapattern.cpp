#include "web/ecmapattern.h"

namespace {

// ECMAScript's white space and line terminators, as class members.
const QString Blanks =
    QStringLiteral("\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
                   "\\x{202f}\\x{205f}\\x{3000}\\x{feff}");
// Everything else, as class members, so "\S" also works inside a class.
const QString NonBlanks =
    QStringLiteral("\\x{0}-\\x{8}\\x{e}-\\x{1f}\\x{21}-\\x{9f}\\x{a1}-\\x{167f}\\x{1681}-\\x{1fff}"
                   "\\x{200b}-\\x{2027}\\x{202a}-\\x{202e}\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}"
                   "\\x{3001}-\\x{fefe}\\x{ff00}-\\x{10ffff}");
const QString LineBreaks = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool hexRun(const QString& p, qsizetype from, int count)
{
    if (from + count > p.size())
        return false;
    for (int i = 0; i < count; ++i) {
        if (!isHex(p[from + i]))
            return false;
    }
    return true;
}

// The four hex digits at p[from] (hexRun checked them).
char16_t hexValue(const QString& p, qsizetype from)
{
    return char16_t(QStringView(p).sliced(from, 4).toUShort(nullptr, 16));
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether p[i] == '{' begins "{n}", "{n,}" or "{n,m}".
bool countedRepeatAt(const QString& p, qsizetype i)
{
    qsizetype j = i + 1;
    const auto digits = [&] {
        const qsizetype from = j;
        while (j < p.size() && p[j] >= u'0' && p[j] <= u'9')
            ++j;
        return j > from;
    };
    if (!digits())
        return false;
    if (j < p.size() && p[j] == u',') {
        ++j;
        digits();
    }
    return j < p.size() && p[j] == u'}';
}

// One escape at p[i] == '\\'; appends its PCRE2 form and returns the length read.
qsizetype escape(const QString& p, qsizetype i, bool inClass, QString& out)
{
    if (i + 1 >= p.size()) {
        out += u'\\'; // a lone trailing backslash: PCRE2 reports it
        return 1;
    }
    const QChar d = p[i + 1];
    switch (d.unicode()) {
    case 'd':
    case 'D':
    case 'w':
    case 'W':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case 'b': // a word boundary outside a class, backspace inside: the same in both
        out += u'\\';
        out += d;
        return 2;
    case 'B':
        out += inClass ? QStringLiteral("B") : QStringLiteral("\\B");
        return 2;
    case 's':
        out += inClass ? Blanks : u'[' + Blanks + u']';
        return 2;
    case 'S':
        out += inClass ? NonBlanks : u'[' + NonBlanks + u']';
        return 2;
    case 'v':
        out += QLatin1String("\\x{0b}");
        return 2;
    case '0':
        out += QLatin1String("\\x{0}");
        return 2;
    case 'c':
        if (i + 2 < p.size() && isAsciiLetter(p[i + 2])) {
            out += QLatin1String("\\c") + p[i + 2];
            return 3;
        }
        out += QLatin1String("\\\\c");
        return 2;
    case 'x':
        if (hexRun(p, i + 2, 2)) {
            out += QLatin1String("\\x{") + p.mid(i + 2, 2) + u'}';
            return 4;
        }
        out += u'x';
        return 2;
    case 'u':
        if (hexRun(p, i + 2, 4)) {
            // PCRE2 reads characters, not UTF-16 units: an escaped pair is its
            // character, a lone surrogate the U+FFFD that stands for one in the text.
            const char16_t unit = hexValue(p, i + 2);
            if (QChar::isHighSurrogate(unit) && p.mid(i + 6, 2) == u"\\u" && hexRun(p, i + 8, 4) &&
                QChar::isLowSurrogate(hexValue(p, i + 8))) {
                out += QLatin1String("\\x{") +
                       QString::number(QChar::surrogateToUcs4(unit, hexValue(p, i + 8)), 16) + u'}';
                return 12;
            }
            if (QChar::isSurrogate(unit))
                out += QLatin1String("\\x{fffd}");
            else
                out += QLatin1String("\\x{") + p.mid(i + 2, 4) + u'}';
            return 6;
        }
        out += u'u';
        return 2;
    default:
        break;
    }
    if (d >= u'1' && d <= u'9' && !inClass) {
        qsizetype end = i + 1;
        while (end < p.size() && p[end].isDigit() && p[end].unicode() < 0x80)
            ++end;
        const QString number = p.mid(i + 1, end - i - 1);
        // A group that took no part matches empty, as in ECMAScript.
        out += QLatin1String("(?(") + number + QLatin1String(")\\g{") + number + QLatin1String("}|)");
        return end - i;
    }
    if (d.isSurrogate())
        return 1; // the character itself, read as any surrogate is
    if (isAsciiLetter(d) || (d >= u'0' && d <= u'9')) {
        out += d; // an escape ECMAScript does not know: the character itself
        return 2;
    }
    out += u'\\';
    out += d;
    return 2;
}

} // namespace

QString EcmaPattern::toPcre(const QString& p, bool multiline, bool singleline)
{
    QString out;
    out.reserve(p.size() * 2);
    bool inClass = false;
    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p[i];
        if (c == u'\\') {
            i += escape(p, i, inClass, out);
            continue;
        }
        if (c.isSurrogate()) { // a pair as it is, a lone one as U+FFFD
            const bool pair = c.isHighSurrogate() && i + 1 < p.size() && p[i + 1].isLowSurrogate();
            out += pair ? p.mid(i, 2) : QStringLiteral("\\x{fffd}");
            i += pair ? 2 : 1;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            if (c == u'[')
                out += u'\\';
            out += c;
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case '[':
            if (p.mid(i, 2) == u"[]") {
                out += QLatin1String("(?!)");
                i += 2;
            } else if (p.mid(i, 3) == u"[^]") {
                out += QLatin1String("[\\s\\S]");
                i += 3;
            } else {
                inClass = true;
                out += c;
                ++i;
                if (i < p.size() && p[i] == u'^') {
                    out += u'^';
                    ++i;
                }
            }
            continue;
        case '{':
            // A brace that begins no counted repeat is an ordinary character,
            // whatever a PCRE2 version makes of "{,n}" or "{x}".
            if (!countedRepeatAt(p, i))
                out += u'\\';
            out += c;
            break;
        case '.':
            out += singleline ? QStringLiteral("[\\s\\S]") : QStringLiteral("[^") + LineBreaks + u']';
            break;
        case '^':
            out += multiline ? QStringLiteral("(?:(?<![\\s\\S])|(?<=[") + LineBreaks + QLatin1String("]))")
                             : QStringLiteral("^");
            break;
        case '$':
            out += multiline ? QStringLiteral("(?=[") + LineBreaks + QLatin1String("]|(?![\\s\\S]))")
                             : QStringLiteral("(?![\\s\\S])");
            break;
        default:
            out += c;
        }
        ++i;
    }
    return out;
}
