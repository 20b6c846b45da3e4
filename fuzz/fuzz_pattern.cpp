// ECMAScript patterns over PCRE2: Pattern (with EcmaPattern::toPcre) given
// any pattern text and any subject. Input: one byte of options, then the
// pattern, the subject and a replacement separated by NULs (UTF-8), each cut
// to a bounded length; option bits 0x10 and 0x20 take the subject and the
// pattern as UTF-16 units instead, lone surrogates and all.
//
// Properties:
//  - a pattern that does not compile says so and matches and replaces nothing;
//  - every match is the subject's text at its position, matches come in
//    order without overlapping, an empty one steps on;
//  - without Global the match is the first of those with Global;
//  - replacing with "$&" gives the subject back, with "" removes exactly the
//    matched characters, with "$$" puts one "$" per match;
//  - any text written as a pattern of escaped characters is valid and
//    found where the text is.

#include "fuzzcheck.h"

#include "web/patterns.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr qsizetype MaxPattern = 64;
constexpr qsizetype MaxSubject = 256;
constexpr qsizetype MaxReplacement = 32;

// The subject as the matcher sees it: a lone surrogate as U+FFFD.
QString validUtf16(const QString& text)
{
    QString copy = text;
    for (qsizetype i = 0; i < copy.size(); ++i) {
        if (copy[i].isHighSurrogate() && i + 1 < copy.size() && copy[i + 1].isLowSurrogate())
            ++i;
        else if (copy[i].isSurrogate())
            copy[i] = QChar::ReplacementCharacter;
    }
    return copy;
}

bool sameMatch(const PatternMatch& a, const PatternMatch& b)
{
    return a.value == b.value && a.firstIndex == b.firstIndex && a.subMatches == b.subMatches;
}

// The text as an ECMAScript pattern that matches exactly it: letters and
// digits as they are, other printable ASCII escaped, the rest as "\uXXXX".
QString escapedPattern(const QString& text)
{
    QString pattern;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            pattern += c;
        else if (u > 0x20 && u < 0x7f)
            pattern += u'\\' + QString(c);
        else
            pattern += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    }
    return pattern;
}

void checkPattern(const QString& patternText, PatternOptions options, const QString& subject,
                  const QString& replacement)
{
    const Pattern pattern(patternText, options);
    const QList<PatternMatch> matches = pattern.execute(subject);
    if (!pattern.isValid()) {
        FUZZ_CHECK(!pattern.errorText().isEmpty() && pattern.errorText().contains(patternText));
        FUZZ_CHECK(matches.isEmpty());
        FUZZ_CHECK(pattern.replace(subject, replacement) == subject);
        FUZZ_CHECK(pattern.firstValue(subject).isEmpty());
        return;
    }
    FUZZ_CHECK(pattern.errorText().isEmpty());
    const QString seen = validUtf16(subject);
    const bool global = options.testFlag(PatternOption::Global);
    FUZZ_CHECK(global || matches.size() <= 1);
    qsizetype matched = 0;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const PatternMatch& m = matches[i];
        FUZZ_CHECK(m.firstIndex >= 0 && m.firstIndex + m.value.size() <= seen.size());
        FUZZ_CHECK(QStringView(seen).sliced(m.firstIndex, m.value.size()) == m.value);
        FUZZ_CHECK(m.subMatches.size() == matches[0].subMatches.size());
        FUZZ_CHECK(m.group(1) == m.subMatches.value(0));
        if (i > 0) {
            const PatternMatch& previous = matches[i - 1];
            FUZZ_CHECK(m.firstIndex >= previous.firstIndex + previous.value.size());
            FUZZ_CHECK(m.firstIndex > previous.firstIndex || !previous.value.isEmpty());
        }
        matched += m.value.size();
    }
    if (!global) {
        const QList<PatternMatch> all = Pattern(patternText, options | PatternOption::Global).execute(subject);
        FUZZ_CHECK(matches.size() == qMin<qsizetype>(all.size(), 1));
        if (!matches.isEmpty())
            FUZZ_CHECK(sameMatch(matches[0], all[0]));
    }
    FUZZ_CHECK(pattern.firstValue(subject) == (matches.isEmpty() ? QString() : matches[0].group(1)));

    // Without a match the subject comes back untouched; with one, as the matcher saw it.
    const QString base = matches.isEmpty() ? subject : seen;
    FUZZ_CHECK(pattern.replace(subject, QStringLiteral("$&")) == base);
    FUZZ_CHECK(pattern.replace(subject, QString()).size() == base.size() - matched);
    FUZZ_CHECK(pattern.replace(subject, QStringLiteral("$$")).size() == base.size() - matched + matches.size());
    if (matches.isEmpty())
        FUZZ_CHECK(pattern.replace(subject, replacement) == subject);
    else
        pattern.replace(subject, replacement);
}

void checkEscaped(const QString& subject, PatternOptions options)
{
    const QString seen = validUtf16(subject);
    QString text = seen.left(32);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    const Pattern pattern(escapedPattern(text), options);
    FUZZ_CHECK(pattern.isValid());
    const QList<PatternMatch> matches = pattern.execute(subject);
    FUZZ_CHECK(!matches.isEmpty());
    FUZZ_CHECK(matches[0].firstIndex == 0 && matches[0].value == text);
}

// The bytes as UTF-8, or as UTF-16 units, cut to max units.
QString cut(const QByteArray& bytes, qsizetype max, bool units)
{
    QString text;
    if (units) {
        text.resize(qMin(bytes.size() / 2, max));
        std::memcpy(text.data(), bytes.constData(), std::size_t(text.size()) * 2);
    } else {
        text = QString::fromUtf8(bytes);
        text.truncate(max);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const PatternOptions options = PatternOptions::fromInt(flags & 0x0f);
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> parts = rest.split('\0');
    const QString patternText = cut(parts.value(0), MaxPattern, flags & 0x20);
    const QString subject = cut(parts.value(1), MaxSubject, flags & 0x10);
    const QString replacement = cut(parts.value(2), MaxReplacement, false);

    checkPattern(patternText, options, subject, replacement);
    checkEscaped(subject, options);
    return 0;
}
