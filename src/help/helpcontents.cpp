/*
 * Turns the indented contents text into a flat list whose entries point to their parents by index,
 * and answers lookups by walking that list in order. The program's own contents are parsed once
 * and then shared. Searching gets page texts through a callback, and helpPlainText turns a page's
 * HTML into text fit for that.
 */
#include "help/helpcontents.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

HelpContents HelpContents::parse(const QString& text)
{
    HelpContents contents;
    QList<int> openAt; // the last entry of each level so far
    for (const QString& line : text.split(u'\n')) {
        const QString row = QString(line).remove(u'\r');
        if (row.trimmed().isEmpty())
            continue;
        // Only blanks indent, and an odd one is dropped by the halving below: three blanks give
        // level 1.
        qsizetype blanks = 0;
        while (blanks < row.size() && row.at(blanks) == u' ')
            ++blanks;
        // A level deeper than one below its parent hangs under the parent.
        const int level = std::min(int(blanks / 2), int(openAt.size()));
        const QStringList parts = row.mid(blanks).split(u'\t');
        Entry entry{parts.value(0).trimmed(), parts.value(1).trimmed(), level,
                    level > 0 ? openAt.at(level - 1) : -1};
        // Closes this level and the deeper ones before the new entry takes its place. For A, B
        // under A, C under B, then D at level 1, openAt is [0, 1, 2]; D takes parent 0, and the
        // list becomes [0, 3].
        openAt.resize(level);
        openAt.append(int(contents.m_entries.size()));
        contents.m_entries.append(entry);
    }
    return contents;
}

const HelpContents& HelpContents::manual()
{
    // Parsed at the first call. If the resource cannot be opened the contents are empty, and
    // firstTopic() returns an empty string.
    static const HelpContents contents = [] {
        QFile file(QStringLiteral(":/help/contents.txt"));
        return parse(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }();
    return contents;
}

QString HelpContents::firstTopic() const
{
    for (const Entry& entry : m_entries)
        if (!entry.file.isEmpty())
            return entry.file;
    return {};
}

QString HelpContents::titleOf(const QString& file) const
{
    for (const Entry& entry : m_entries)
        if (entry.file == file)
            return entry.title;
    return {};
}

QList<int> HelpContents::search(const QString& words,
                                const std::function<QString(const QString&)>& pageText) const
{
    const QStringList wanted = words.simplified().split(u' ', Qt::SkipEmptyParts);
    QList<int> hits;
    // Without this, all_of over no words would be true and every page would be a hit.
    if (wanted.isEmpty())
        return hits;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        if (entry.file.isEmpty())
            continue;
        // The blank keeps a word from matching across the end of the title and the start of the
        // text.
        const QString text = entry.title + u' ' + pageText(entry.file);
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&text](const QString& w) {
            return text.contains(w, Qt::CaseInsensitive);
        });
        if (all)
            hits.append(i);
    }
    return hits;
}

QString helpPlainText(const QString& html)
{
    // These elements go with their content, before the tags do; otherwise style rules and scripts
    // would be searched as text. The \b keeps <header> from counting as <head>.
    static const QRegularExpression hidden(QStringLiteral("<(head|style|script)\\b.*?</\\1>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = html;
    text.remove(hidden);
    // A blank in place of each tag keeps the words of neighbouring table cells apart.
    text.replace(tag, QStringLiteral(" "));
    // Decoded after the tags are gone, so a written "&lt;b&gt;" survives as text. "&amp;" comes
    // last: "&amp;lt;" must end as "&lt;", not "<".
    text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&nbsp;"_s, u" "_s).replace(u"&amp;"_s, u"&"_s);
    return text.replace(space, QStringLiteral(" ")).trimmed();
}
