#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <optional>
#include <utility>

// A Windows INI file in CP936 with CRLF line ends (LF and a lone CR read as
// well; UTF-8 or UTF-16 with a byte order mark are read and kept so). Reading keeps every line and line end
// as it was, so a save changes only the line of the key written and keeps every other byte. Saves are atomic
// and durable (AtomicFile): a full disk or a kill leaves the old file whole. A saved file is readable by its
// owner only, since it may hold the restore password's one-way form.
class IniFile {
public:
    // A settings file is a few kilobytes; anything larger is not one (and
    // reading it whole would take the memory and the start with it).
    static constexpr qint64 MaxBytes = 4 * 1024 * 1024;

    struct Entry {
        QString section;
        QString key;
        QString value;
    };

    explicit IniFile(QString path);

    // Re-reads the file. A missing or unreadable file reads as empty; an
    // unreadable one is never written.
    void reload();
    // Re-reads the file when it changed on disk since it was last read or
    // written (the operator edited it while the program runs).
    void reloadIfChanged();

    const QString& path() const { return m_path; }
    // Empty when the file, section or key is missing. Section and key names
    // compare without regard to case, as Windows does; blanks around names
    // and values do not count, and one pair of quotes around a value is
    // dropped. Answers from the file as last read or written.
    QString value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const;

    // Writes one key (creating the section at the end if needed) and saves the
    // whole file at once, starting from the file as it is on disk now. Line
    // breaks in the value become blanks; a value that would not read back as
    // written (blanks or quotes at its ends) is quoted. Returns false and
    // keeps the old file when it cannot be written, or when a name is empty
    // or would change the file's structure ("=" in a key, "]" in a section).
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Writes several keys with one save: the file holds all of them or none.
    bool setValues(const QList<Entry>& entries);

    // False when the file exists but could not be read at the last reload
    // (no permission, a folder, over MaxBytes).
    bool isReadable() const { return !m_unreadable; }
    // Why it could not be read, in the operator's words; empty when it could.
    const QString& readProblem() const { return m_readProblem; }
    // Why the last save failed, in the operator's words.
    const QString& saveProblem() const { return m_saveProblem; }
    // True once after a save replaced a file that others could read with
    // one for the owner alone; reading it clears it.
    bool takeMadePrivate() { return std::exchange(m_madePrivate, false); }
    // Times this object wrote the file.
    int saves() const { return m_saves; }

private:
    struct Line {
        enum class Kind { Other, Section, Key };
        QByteArray raw; // as in the file, without its line end
        QByteArray end; // its line end as in the file ("\r\n", "\n", "\r"; none at the end)
        Kind kind = Kind::Other;
        QString name;  // section or key name, trimmed
        QString value; // a key's value as Windows reads it
    };
    // What the file on disk looked like when it was last read or written.
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };

    Line parseLine(QByteArray raw) const;
    int findSection(const QString& section) const;
    int findKey(const QString& section, const QString& key) const;
    bool save(const QList<Line>& lines);
    bool edit(const QString& section, const QString& key, const QString& value);
    Stamp currentStamp() const;
    QString decodeText(QByteArrayView bytes) const;
    QByteArray encodeText(QStringView text) const;

    QString m_path;
    QList<Line> m_lines;
    bool m_utf8 = false; // began with a UTF-8 byte order mark: it stays UTF-8
    // Began with a UTF-16 byte order mark: read as UTF-8, saved as UTF-16 again.
    std::optional<QStringConverter::Encoding> m_utf16;
    QByteArray m_newline = "\r\n"; // for lines a save adds: the file's most common line end
    bool m_unreadable = false;
    QString m_readProblem;
    QString m_saveProblem;
    bool m_madePrivate = false;
    int m_saves = 0;
    Stamp m_stamp;
};
