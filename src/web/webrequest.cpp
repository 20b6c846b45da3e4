/*
 * Prepares what WebClient sends and words its failures for the operator. Headers stay plain text
 * for most of the way: assemble() completes the caller's block, and split() later cuts it into
 * name and value pairs. Both rely on the same line and name helpers, so a line that counts as a
 * header in one does so in the other. WebAddress::parse() stands apart and decides which addresses
 * are accepted at all.
 */
#include "web/webrequest.h"

#include "web/webtexts.h"

namespace {

bool isTokenChar(QChar c)
{
    // Must come before the narrowing: U+0141 would otherwise become 0x41, an "A".
    if (c.unicode() > 0x7e)
        return false;
    const char ch = char(c.unicode());
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(ch);
}

// The header name of one line ("Accept" of "Accept: */*"), or empty.
QString headerName(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return {};
    // Blanks around the name are dropped, but one inside it fails the check below, so "My Name: x"
    // is no header.
    const QStringView name = line.first(colon).trimmed();
    for (QChar c : name) {
        if (!isTokenChar(c))
            return {};
    }
    return name.toString();
}

// The views point into the given text, which must outlive them. A lone CR does not end a line.
QList<QStringView> lines(QStringView text)
{
    QList<QStringView> result;
    for (QStringView line : text.tokenize(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        result.append(line);
    }
    return result;
}

bool hasHeader(QStringView text, const QString& name)
{
    for (QStringView line : lines(text)) {
        if (headerName(line).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// CR, LF and other control characters would end the line early.
QString withoutControls(QStringView value)
{
    QString clean;
    clean.reserve(value.size());
    for (QChar c : value) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            clean.append(c);
        else if (c == u'\t')
            clean.append(u' ');
    }
    return clean;
}

} // namespace

QString WebAnswer::errorText() const
{
    QString text;
    switch (error) {
    case WebError::None:
        return {};
    case WebError::InvalidAddress:
        text = WebTexts::ErrorInvalidAddress;
        break;
    case WebError::BadSetting:
        text = WebTexts::ErrorBadSetting;
        break;
    case WebError::NoConnection:
        text = WebTexts::ErrorNoConnection;
        break;
    case WebError::Interrupted:
        text = WebTexts::ErrorInterrupted;
        break;
    case WebError::Timeout:
        text = WebTexts::ErrorTimeout;
        break;
    case WebError::Tls:
        text = WebTexts::ErrorTls;
        break;
    case WebError::ErrorStatus:
        text = WebTexts::ErrorStatus + u' ' + QString::number(status);
        break;
    case WebError::BodyTooLarge:
        text = WebTexts::ErrorBodyTooLarge;
        break;
    case WebError::BadRedirect:
        text = WebTexts::ErrorBadRedirect;
        break;
    case WebError::Other:
        text = WebTexts::ErrorOther;
        break;
    }
    // An invalid address leaves url empty, and the text then names no host.
    if (!url.host().isEmpty())
        text += u'（' + url.host() + u'）';
    return text;
}

WebAddress WebAddress::parse(const QString& address)
{
    // valid turns true only at the very end, so each early return is a refusal and leaves url
    // empty.
    WebAddress result;
    const QString trimmed = address.trimmed();
    QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return result;
    // "http:/host" and "http:host" parse without an authority; only "//" counts.
    if (!trimmed.mid(scheme.size(), 3).startsWith(QLatin1String("://")))
        return result;
    result.secure = scheme == u"https";
    const int defaultPort = result.secure ? 443 : 80;
    result.port = url.port(defaultPort);
    if (result.port <= 0 || result.port > 65535)
        return result;
    // For http, ":80" is taken out of url while port stays 80; ":443" stays, as it is not the
    // default there.
    if (url.port() == defaultPort)
        url.setPort(-1); // so the Host line reads as the browser writes it
    url.setFragment({});
    result.host = url.host();
    result.target = url.path(QUrl::FullyEncoded).toLatin1();
    if (result.target.isEmpty())
        result.target = "/";
    // An empty query still counts, so "/a?" keeps its question mark.
    if (url.hasQuery())
        result.target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    result.url = url;
    result.valid = true;
    return result;
}

QString WebHeaders::assemble(const WebRequest& request)
{
    QString block = request.headerText;
    // Puts the separator before a line, not after it. If the caller's text already ends in CR LF
    // this leaves an empty line, which split() drops.
    const auto addLine = [&block](const QString& line) {
        if (!block.isEmpty())
            block += QLatin1String("\r\n");
        block += line;
    };
    if (!hasHeader(request.headerText, WebTexts::AcceptName))
        addLine(WebTexts::AcceptLine);
    if (!hasHeader(request.headerText, WebTexts::AcceptLanguageName))
        addLine(WebTexts::AcceptLanguageLine);
    if (!hasHeader(request.headerText, WebTexts::ContentTypeName))
        addLine(WebTexts::ContentTypeLine);
    // Cleaned here because split() sees only finished lines: a line break inside the referrer or
    // the cookie text would by then have become a header of its own.
    if (!request.referrer.isEmpty())
        addLine(WebTexts::RefererPrefix + withoutControls(request.referrer));
    if (!request.cookieText.isEmpty())
        addLine(WebTexts::CookiePrefix + withoutControls(request.cookieText));
    return block;
}

QString WebHeaders::userAgent(const WebRequest& request)
{
    for (QStringView line : lines(request.headerText)) {
        if (headerName(line).compare(WebTexts::UserAgentName, Qt::CaseInsensitive) == 0)
            return withoutControls(line.sliced(line.indexOf(u':') + 1).trimmed());
    }
    return WebTexts::UserAgent;
}

WebHeaderList WebHeaders::split(const QString& block)
{
    WebHeaderList headers;
    for (QStringView line : lines(block)) {
        const QString name = headerName(line);
        if (name.isEmpty())
            continue;
        // A name was found, so the colon exists. Repeated names stay separate pairs, and
        // WebClient::send() deals with them.
        const QString value = withoutControls(line.sliced(line.indexOf(u':') + 1).trimmed());
        headers.append({name.toLatin1(), value.toUtf8()});
    }
    return headers;
}
