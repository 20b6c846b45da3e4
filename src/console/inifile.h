#pragma once

#include <QString>
#include <QStringList>

// A Windows INI file in CP936 with CRLF line ends. Reading keeps every line as
// it was, so a save changes only the key written and keeps every other
// section, key, comment and their order. Saves are atomic (QSaveFile).
class IniFile {
public:
    explicit IniFile(QString path);

    // Re-reads the file. A missing or unreadable file reads as empty; an
    // unreadable one is not overwritten until the first write.
    void reload();

    const QString& path() const { return m_path; }
    // Empty when the file, section or key is missing. Section and key names
    // compare without regard to case, as Windows does.
    QString value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const;

    // Writes one key (creating the section at the end if needed) and saves the
    // whole file at once. Returns false and keeps the old file when it cannot
    // be written.
    bool setValue(const QString& section, const QString& key, const QString& value);

private:
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;
    bool save() const;

    QString m_path;
    QStringList m_lines;
};
