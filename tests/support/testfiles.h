/*
 * Whole-file helpers: writing replaces earlier content, and reading gives empty bytes when the
 * file cannot be opened.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
