#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

// LanmaiMonitor.log: one CP936 line per entry, "yyyy-MM-dd hh:mm:ss<TAB>text",
// line breaks inside a text written as " / ". Rotated to ".1" past MaxBytes.
// A file that cannot be written is reported once (failed()) and retried on
// the next entry; it never throws or blocks the caller for long.
class LogFile {
public:
    static constexpr qint64 MaxBytes = 10 * 1024 * 1024;

    explicit LogFile(QString path, qint64 maxBytes = MaxBytes);

    bool append(const QDateTime& time, const QString& text);
    // True after the last append failed.
    bool failed() const { return m_failed; }
    const QString& path() const { return m_path; }

    static QByteArray formatLine(const QDateTime& time, const QString& text);

private:
    bool open();
    void rotate();
    bool isStillInPlace();

    QString m_path;
    QByteArray m_nativePath;
    qint64 m_maxBytes;
    QFile m_file;
    qint64 m_size = 0; // of the open file
    bool m_failed = false;
};
