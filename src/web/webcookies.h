#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>

// Cookies of an answer, gathered for the next request's cookie text.
namespace WebCookies {

// The cookies of the Set-Cookie lines of a response header block.
QList<QNetworkCookie> fromHead(const QByteArray& head);

// Whether the server removes the cookie: its value is "deleted", or it
// expired before `now`.
bool isRemoval(const QNetworkCookie& cookie, const QDateTime& now);

// The cookie text ("a=1; b=2") after the answer's cookies: a new cookie is
// added at the end, a known one takes its new value in place, a removed one
// goes. Separators "; " and ";" are both read.
QString merge(const QString& cookieText, const QList<QNetworkCookie>& cookies, const QDateTime& now);

} // namespace WebCookies
