#pragma once

#include "base/settingkeys.h"

#include <QDateTime>
#include <QFile>
#include <QString>

// LanmaiMonitor.log: one CP936 line per entry, "yyyy-MM-dd hh:mm:ss<TAB>text",
// line breaks inside a text written as " / ". Past maxBytes it is rotated:
// ".1" is the newest old file, up to ".<keep>"; the oldest beyond goes.
// A file that cannot be written is reported once (failed()) and retried on
// the next entry; it never throws or blocks the caller for long.
class Settings;

// How large the file grows and how many rotated files stay; the defaults are
// those of the two keys.
struct LogFileLimits {
    qint64 maxBytes = qint64(SettingKeys::LogFileMiB.defaultNumber()) * 1024 * 1024;
    int keep = SettingKeys::LogFileKeep.defaultNumber();
};

class LogFile {
public:
    using Limits = LogFileLimits;
    // 日志文件大小 (MiB, 1–1024) and 日志文件个数 (1–99) of section 监控器;
    // absent or out of range: the defaults.
    static Limits limits(const Settings& settings);

    explicit LogFile(QString path, qint64 maxBytes = Limits().maxBytes, int keep = Limits().keep);
    LogFile(QString path, Limits limits) : LogFile(std::move(path), limits.maxBytes, limits.keep) {}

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
    int m_keep;
    QFile m_file;
    qint64 m_size = 0; // of the open file
    bool m_failed = false;
};
