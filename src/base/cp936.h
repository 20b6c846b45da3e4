#pragma once

#include <QByteArray>
#include <QString>

// CP936 ("GB2312" as Windows means it): the code page of the settings file,
// the log file and the update head. Conversion never fails: bytes that are not
// CP936 decode to U+FFFD, characters CP936 lacks encode to "?", and the rest
// of the text is kept either way.
namespace Cp936 {

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

} // namespace Cp936
