#pragma once

#include <QList>
#include <QString>

#include <functional>

// The manual's contents: a tree of entries, each with its title and, when it
// has a page, the page's file ("帮助/outline_0.htm"). Read from a text with
// one entry per line, two blanks of indentation per level, and a TAB before
// the file of an entry that has a page.
class HelpContents {
public:
    struct Entry {
        QString title;
        QString file; // empty for an entry without a page
        int level = 0;
        int parent = -1; // index of the parent entry, -1 at the top
    };

    static HelpContents parse(const QString& text);
    // The manual the program carries (":/help/contents.txt").
    static const HelpContents& manual();

    // The entries in reading order (a parent before its children).
    const QList<Entry>& entries() const { return m_entries; }
    // The first entry with a page: where the manual opens.
    QString firstTopic() const;
    // The title of a page's entry; empty when no entry names it.
    QString titleOf(const QString& file) const;
    // The entries with a page whose title and text (pageText(file)) hold
    // every one of the blank-separated words, any case, in contents order.
    QList<int> search(const QString& words,
                      const std::function<QString(const QString& file)>& pageText) const;

private:
    QList<Entry> m_entries;
};

// The text of a page for searching: tags dropped, entities of the few kinds
// the pages use decoded, white space collapsed.
QString helpPlainText(const QString& html);
