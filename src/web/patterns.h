#pragma once

#include <QFlags>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Cuts values out of texts with ECMAScript patterns (see EcmaPattern for how
// they are read), the way the system reads rig reports, records and web
// pages: group 1 of a match holds the value.
enum class PatternOption {
    IgnoreCase = 0x1, // letters match regardless of case
    Multiline = 0x2,  // "^" and "$" also match at line breaks
    Global = 0x4,     // every match, not only the first
    Singleline = 0x8, // "." also matches line breaks
};
Q_DECLARE_FLAGS(PatternOptions, PatternOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(PatternOptions)

struct PatternMatch {
    QString value;
    // Position of the first character, counted in UTF-16 units from 0.
    qsizetype firstIndex = 0;
    // Group 1 first; a group that took part in no match is empty.
    QStringList subMatches;

    QString group(int n) const { return n >= 1 && n <= subMatches.size() ? subMatches.at(n - 1) : QString(); }
};

class Pattern {
public:
    explicit Pattern(const QString& pattern, PatternOptions options = {});

    // A pattern that does not compile matches nothing and replaces nothing;
    // errorText() says why, for the run log.
    bool isValid() const { return m_regex.isValid(); }
    QString errorText() const;
    const QString& pattern() const { return m_pattern; }
    PatternOptions options() const { return m_options; }

    // The matches in text order: all of them with Global, else the first.
    QList<PatternMatch> execute(const QString& text) const;
    // The text with the matches replaced (all with Global, else the first).
    // The replacement may use "$1".."$99", "$&", "$`", "$'" and "$$".
    QString replace(const QString& text, const QString& replacement) const;

    // Group 1 of the first match, or an empty text.
    QString firstValue(const QString& text) const;
    // Group 1 of every match that execute() gives.
    QStringList values(const QString& text) const;

    // Group 1 of the first match of `pattern` in `text`: the system's usual cut.
    static QString cut(const QString& pattern, const QString& text);

private:
    // Calls `onMatch` for each match in ECMAScript order; stops after the
    // first unless Global.
    template <typename F> void forEachMatch(const QString& text, F onMatch) const;

    QString m_pattern;
    PatternOptions m_options;
    QRegularExpression m_regex;
};
