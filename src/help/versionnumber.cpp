/*
 * Parses dotted versions into a list of ints and compares two such lists part by part.
 */
#include "help/versionnumber.h"

std::optional<VersionNumber> VersionNumber::parse(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u'V') || text.startsWith(u'v'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    VersionNumber version;
    for (const QStringView part : text.split(u'.')) {
        // Nine digits always fit an int, so toInt() below can't overflow. A trailing dot, as in
        // "4.6.", also gives an empty part.
        if (part.isEmpty() || part.size() > 9 || version.m_parts.size() == 8)
            return std::nullopt;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        version.m_parts.append(part.toInt());
    }
    return version;
}

int VersionNumber::compare(const VersionNumber& other) const
{
    const qsizetype parts = std::max(m_parts.size(), other.m_parts.size());
    for (qsizetype i = 0; i < parts; ++i) {
        // For 4.6 against 4.6.1 the third round compares 0 with 1 and returns -1.
        const int mine = m_parts.value(i, 0), theirs = other.m_parts.value(i, 0);
        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }
    return 0;
}
