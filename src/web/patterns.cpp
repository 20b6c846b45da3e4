/*
 * Runs ECMAScript patterns through QRegularExpression to find, cut out or replace parts of a text.
 * The constructor translates and compiles the pattern once, and a single loop then drives both
 * searching and replacing, handing each match to a callback. That loop works on a copy of the text
 * with lone surrogates replaced, and match positions refer to that copy. The value helpers build
 * on execute() and pick group 1.
 */
#include "web/patterns.h"

#include "web/ecmapattern.h"
#include "web/webtexts.h"

namespace {

// PCRE2 refuses a subject with a lone surrogate; one U+FFFD per bad unit
// keeps every position where it was.
QString validUtf16(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString copy = text;
    for (qsizetype i = 0; i < copy.size(); ++i) {
        const QChar c = copy.at(i);
        // Stepping over the low half keeps it from being taken for a lone one in the next round.
        if (c.isHighSurrogate() && i + 1 < copy.size() && copy.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            copy[i] = QChar::ReplacementCharacter;
    }
    return copy;
}

} // namespace

// Case folding becomes a PCRE option, while Multiline and Singleline are handed to the
// translation. Global does not affect compiling; forEachMatch reads it.
Pattern::Pattern(const QString& pattern, PatternOptions options) : m_pattern(pattern), m_options(options)
{
    QRegularExpression::PatternOptions pcre = QRegularExpression::NoPatternOption;
    if (options.testFlag(PatternOption::IgnoreCase))
        pcre |= QRegularExpression::CaseInsensitiveOption;
    m_regex = QRegularExpression(EcmaPattern::toPcre(pattern, options.testFlag(PatternOption::Multiline),
                                                     options.testFlag(PatternOption::Singleline)),
                                 pcre);
    // Compiles now instead of at the first match. A bad pattern does not throw; isValid() tells.
    m_regex.optimize();
}

QString Pattern::errorText() const
{
    if (isValid())
        return {};
    return WebTexts::PatternError + QStringLiteral("：") + m_pattern + QStringLiteral("（") +
           m_regex.errorString() + QStringLiteral("）");
}

template <typename F> void Pattern::forEachMatch(const QString& rawText, F onMatch) const
{
    if (!isValid())
        return;
    const QString text = validUtf16(rawText);
    qsizetype from = 0;
    // The end position is included, so an empty match there counts: x* on "ab" matches at 0, 1 and
    // 2.
    while (from <= text.size()) {
        // The UTF-16 check can be skipped because validUtf16 has already repaired the text. This
        // also requires that `from` never points between the halves of a pair.
        const QRegularExpressionMatch m =
            m_regex.match(text, from, QRegularExpression::NormalMatch,
                          QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            return;
        onMatch(text, m);
        if (!m_options.testFlag(PatternOption::Global))
            return;
        // After an empty match the search goes on one character further.
        from = m.capturedEnd() > m.capturedStart() ? m.capturedEnd() : m.capturedEnd() + 1;
        // Moves past the low half when the one-unit step landed inside a pair. `from` is at least
        // 1 here, so reading the unit before it stays in range.
        if (from < text.size() && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
            ++from;
    }
}

QList<PatternMatch> Pattern::execute(const QString& text) const
{
    QList<PatternMatch> matches;
    forEachMatch(text, [&](const QString&, const QRegularExpressionMatch& m) {
        PatternMatch match{m.captured(0), m.capturedStart(0), {}};
        // Runs to the pattern's group count, so subMatches has an entry for each group and the
        // numbering holds even when some took no part.
        for (int g = 1; g <= m_regex.captureCount(); ++g)
            match.subMatches.append(m.captured(g));
        matches.append(std::move(match));
    });
    return matches;
}

// The result is built from pieces: the text since the last match, the expanded replacement, and at
// the end the rest. `copied` marks where the last match ended.
QString Pattern::replace(const QString& rawText, const QString& replacement) const
{
    QString result;
    bool matched = false;
    qsizetype copied = 0;
    const int groups = m_regex.captureCount();
    QString text = rawText;
    forEachMatch(rawText, [&](const QString& subject, const QRegularExpressionMatch& m) {
        // Keeps the repaired text for the tail after the loop, since the match positions belong to
        // it.
        text = subject;
        matched = true;
        result += QStringView(text).sliced(copied, m.capturedStart() - copied);
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement.at(i);
            const QChar next = i + 1 < replacement.size() ? replacement.at(i + 1) : QChar();
            // A "$" at the very end has no next character and is written as it is.
            if (c != u'$' || next.isNull()) {
                result += c;
                continue;
            }
            if (next == u'$') {
                result += u'$';
                ++i;
            } else if (next == u'&') {
                result += m.captured(0);
                ++i;
            } else if (next == u'`') {
                result += QStringView(text).first(m.capturedStart());
                ++i;
            } else if (next == u'\'') {
                result += QStringView(text).sliced(m.capturedEnd());
                ++i;
            } else if (next >= u'0' && next <= u'9') {
                // "$nn" when that group exists, else "$n", else the text itself.
                const int one = next.unicode() - '0';
                const QChar after = i + 2 < replacement.size() ? replacement.at(i + 2) : QChar();
                const int two = after >= u'0' && after <= u'9' ? one * 10 + (after.unicode() - '0') : -1;
                // With five groups, "$12" fails here and becomes group 1 followed by a plain "2",
                // while "$05" gives group 5.
                if (two >= 1 && two <= groups) {
                    result += m.captured(two);
                    i += 2;
                } else if (one >= 1 && one <= groups) {
                    result += m.captured(one);
                    ++i;
                } else {
                    // Writes the "$" alone; the digit follows as ordinary text in the next round.
                    result += c;
                }
            } else {
                result += c;
            }
        }
        copied = m.capturedEnd();
    });
    // Without a match the caller gets the original text back, lone surrogates included.
    if (!matched)
        return rawText;
    result += QStringView(text).sliced(copied);
    return result;
}

QString Pattern::firstValue(const QString& text) const
{
    // With Global this collects all matches, although one is used. A pattern without groups gives
    // an empty text.
    const QList<PatternMatch> matches = execute(text);
    return matches.isEmpty() ? QString() : matches.first().group(1);
}

QStringList Pattern::values(const QString& text) const
{
    QStringList result;
    // One entry per match, empty where group 1 took no part, so the list lines up with execute().
    for (const PatternMatch& match : execute(text))
        result.append(match.group(1));
    return result;
}

QString Pattern::cut(const QString& pattern, const QString& text)
{
    // Compiles the pattern on each call and uses no options, so case matters; a pattern that does
    // not compile gives an empty text.
    return Pattern(pattern).firstValue(text);
}
