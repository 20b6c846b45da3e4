/*
 * Builds the requests to the push service and the JSON bodies of its messages; it sends nothing
 * itself. Lookup, registration, token and count put their values in the address through
 * withQuery(), while message() posts a body that templateMessage() or customerMessage() made. The
 * bodies are put together as text, so each value from outside has to pass through jsonEscaped()
 * first.
 */
#include "push/pushrequests.h"

#include "alarms/alarmnotice.h"
#include "push/pushconfig.h"
#include "push/pushtexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace PushRequests {

namespace {

const QString OccurTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

// "name":{"value":"…","color":"…"}. The push texts write a line break as a
// backslash and an n; in the message it is the line break itself.
QString field(const QString& name, const QString& value, const QString& colour)
{
    // The line break is put in before escaping. The other way round, escaping would double the
    // backslash, and the replacement would then leave a raw line break inside the JSON string.
    // Name and colour are not escaped, so they must be plain constants.
    return u"\""_s + name + u"\":{\"value\":\""_s + jsonEscaped(QString(value).replace(u"\\n"_s, u"\n"_s)) +
           u"\",\"color\":\""_s + colour + u"\"}"_s;
}

} // namespace

// Keeps a query that the configured address already has: "a?x=1#top" with k=v gives "a?x=1&k=v",
// and "a" gives "a?k=v".
QString withQuery(const QString& address, const QueryItems& items)
{
    QString out = address;
    // A fragment ends what is sent; the query goes before it.
    if (const qsizetype hash = out.indexOf(u'#'); hash >= 0)
        out.truncate(hash);
    if (!out.contains(u'?'))
        out += u'?';
    else if (!out.endsWith(u'?') && !out.endsWith(u'&'))
        out += u'&';
    bool first = true;
    for (const auto& [key, value] : items) {
        if (!first)
            out += u'&';
        first = false;
        // Encoding both parts keeps an & or = inside a value from splitting it; the result is
        // plain ASCII, so fromLatin1 loses nothing.
        out += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

WebRequest lookup(const PushConfig& config, const QString& phone, const QString& code)
{
    WebRequest r;
    r.address = withQuery(config.lookupAddress,
                          {{u"phone"_s, phone}, {u"key"_s, config.accessKey}, {u"code"_s, code}});
    return r;
}

WebRequest registration(const PushConfig& config, const QString& phone, const QString& email,
                        const QString& weChat, const QString& code)
{
    WebRequest r;
    r.address =
        withQuery(config.registerAddress,
                  {{u"phone"_s, phone}, {u"Email"_s, email}, {u"WeChat"_s, weChat}, {u"code"_s, code}});
    return r;
}

WebRequest token(const PushConfig& config, const QString& code)
{
    WebRequest r;
    r.address = withQuery(config.tokenAddress, {{u"code"_s, code}});
    return r;
}

WebRequest count(const PushConfig& config, const QString& code)
{
    WebRequest r;
    r.address = withQuery(config.countAddress, {{u"code"_s, code}});
    return r;
}

// The token travels in the address and the message in the body, so the address is as secret as the
// token.
WebRequest message(const QString& address, const QString& token, const QByteArray& json)
{
    WebRequest r;
    r.address = withQuery(address, {{u"access_token"_s, token}});
    r.verb = WebVerb::Post;
    r.body = json;
    r.headerText = u"Content-Type: application/json; charset=utf-8"_s;
    // A redirect would post the openid and the message on to an address of its choosing.
    r.followRedirects = false;
    return r;
}

QByteArray templateMessage(const QString& openId, const QString& templateId, const AlarmNotice& notice)
{
    const QString json = u"{\"touser\":\""_s + jsonEscaped(openId) + u"\",\"template_id\":\""_s +
                         jsonEscaped(templateId) + u"\",\"data\":{"_s +
                         field(u"first"_s, notice.first, PushTexts::FirstColour) + u',' +
                         field(u"content"_s, notice.content, PushTexts::BodyColour) + u',' +
                         field(u"occurtime"_s, notice.time.toString(OccurTimeFormat), PushTexts::BodyColour) +
                         u',' + field(u"remark"_s, notice.remark, PushTexts::RemarkColour) + u"}}"_s;
    return json.toUtf8();
}

QByteArray customerMessage(const QString& openId, const QString& text, const QString& account)
{
    // The PushTexts pieces hold the JSON around the three values, so their order here is the
    // structure of the message.
    return (PushTexts::CustomerOpen + jsonEscaped(openId) + PushTexts::CustomerText + jsonEscaped(text) +
            PushTexts::CustomerAccount + jsonEscaped(account) + PushTexts::CustomerClose)
        .toUtf8();
}

QString jsonEscaped(const QString& text)
{
    // Qt's own writer knows every escape JSON needs; its array is ["…"].
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the bracket and quote at each end: for ab the array is 6 bytes, and the 2 bytes from
    // position 2 are the text. An empty text gives 4 bytes and so an empty result.
    return QString::fromUtf8(array.mid(2, array.size() - 4));
}

} // namespace PushRequests
