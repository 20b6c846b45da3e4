/*
 * Carries cookies from one answer into the next request. fromHead() reads them from a header
 * block, and merge() applies them to the caller's cookie text by name alone, with isRemoval()
 * deciding which ones take a cookie out.
 */
#include "web/webcookies.h"

#include "web/webtexts.h"

#include <algorithm>

QList<QNetworkCookie> WebCookies::fromHead(const QByteArray& head)
{
    QList<QNetworkCookie> cookies;
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.first(colon).trimmed().compare("Set-Cookie", Qt::CaseInsensitive) != 0)
            continue;
        cookies += QNetworkCookie::parseCookies(line.sliced(colon + 1).trimmed());
    }
    return cookies;
}

bool WebCookies::isRemoval(const QNetworkCookie& cookie, const QDateTime& now)
{
    if (cookie.value() == WebTexts::DeletedCookieValue.toLatin1())
        return true;
    // A session cookie has no expiry date, so it does not count as expired.
    return cookie.expirationDate().isValid() && cookie.expirationDate() < now;
}

QString WebCookies::merge(const QString& cookieText, const QList<QNetworkCookie>& cookies,
                          const QDateTime& now)
{
    // A part without "=" is kept as it was written.
    struct Part {
        QString name;
        QString value;
        bool hasValue = true;
    };
    // A list, because the order must survive: "a=1; b=2" with the answer's a=3, b=deleted and c=4
    // becomes "a=3; c=4".
    QList<Part> parts;
    for (QStringView part : QStringView(cookieText).tokenize(u';', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        // Only the first "=" divides, so "t=a=b" keeps the value "a=b".
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            parts.append({part.toString(), {}, false});
        else
            parts.append({part.first(eq).trimmed().toString(), part.sliced(eq + 1).trimmed().toString()});
    }
    for (const QNetworkCookie& cookie : cookies) {
        const QString name = QString::fromUtf8(cookie.name());
        // Names are compared with case, and only the first part of that name is changed or erased.
        const auto known =
            std::find_if(parts.begin(), parts.end(), [&](const Part& p) { return p.name == name; });
        if (isRemoval(cookie, now)) {
            if (known != parts.end())
                parts.erase(known);
        } else if (known != parts.end()) {
            *known = {name, QString::fromUtf8(cookie.value())};
        } else {
            parts.append({name, QString::fromUtf8(cookie.value())});
        }
    }
    QStringList texts;
    for (const Part& part : parts)
        texts.append(part.hasValue ? part.name + u'=' + part.value : part.name);
    return texts.join(QLatin1String("; "));
}
