/*
 * Answers the push service's HTTP routes from state held in memory: a table of phones, one current
 * token and a few counters. The constructor ties each route to a reply, and configure() points a
 * client's settings at those routes. A message request passes the token check first and the body
 * checks next, and only an accepted one is stored for the test to read. Tokens come from the token
 * route alone, so a client must ask there before its first message and again after expireToken().
 */
#include "support/loopbackpushservice.h"

#include "base/settings.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

QUrlQuery queryOf(const RecordedRequest& request)
{
    // Only the part after the first '?' is parsed: "/count?a=1" gives a=1, and a target without
    // '?' gives an empty query.
    const qsizetype mark = request.target.indexOf('?');
    return QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(request.target.mid(mark + 1)));
}

QString item(const QUrlQuery& query, const QString& key)
{
    // Decoding fully lets callers compare with plain text; an absent key gives an empty string.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QByteArray errReply(int code, const char* message)
{
    // The message goes in unescaped, so callers pass plain text without quotes or backslashes.
    return "{\"errcode\":" + QByteArray::number(code) + ",\"errmsg\":\"" + message + "\"}";
}

} // namespace

LoopbackPushService::LoopbackPushService()
{
    // The responders hold this, so the service must stay at its address while the server can
    // answer.
    m_server.setResponder(LookupPath, [this](const RecordedRequest& r) { return lookup(r); });
    m_server.setResponder(RegisterPath, [this](const RecordedRequest& r) { return registration(r); });
    m_server.setResponder(TokenPath, [this](const RecordedRequest&) { return token(); });
    m_server.setResponder(TemplatePath, [this](const RecordedRequest& r) { return templateMessage(r); });
    m_server.setResponder(CustomerPath, [this](const RecordedRequest& r) { return customerMessage(r); });
    // Both numbers are read when a request arrives, so a test may change them between requests.
    // They go out as quoted strings.
    m_server.setResponder(CountPath, [this](const RecordedRequest&) {
        return CannedAnswer::json("{\"nub\":\"" + QByteArray::number(sentToday) + "\",\"max\":\"" +
                                  QByteArray::number(dailyMax) + "\"}");
    });
    m_server.setAnswer(SummaryPath, CannedAnswer::json("{\"msg\":\"ok\"}"));
    m_server.setAnswer(RigPath, CannedAnswer::json("{\"msg\":\"ok\"}"));
}

void LoopbackPushService::configure(Settings& settings) const
{
    namespace K = SettingKeys;
    const auto url = [this](const QByteArray& path) {
        return m_server.url(QString::fromLatin1(path));
    };
    settings.setValue(K::PushLookupAddress, url(LookupPath));
    settings.setValue(K::PushRegisterAddress, url(RegisterPath));
    settings.setValue(K::PushTokenAddress, url(TokenPath));
    settings.setValue(K::PushTemplateAddress, url(TemplatePath));
    settings.setValue(K::PushCustomerAddress, url(CustomerPath));
    settings.setValue(K::PushCountAddress, url(CountPath));
    settings.setValue(K::PushSummaryAddress, url(SummaryPath));
    settings.setValue(K::PushRigAddress, url(RigPath));
    settings.setValue(K::PushAccessKey, accessKey);
    settings.setValue(K::PushTemplateId, templateId);
    settings.setValue(K::PushCustomerAccount, customerAccount);
}

void LoopbackPushService::bindPhone(const QString& phone, const User& user)
{
    // Binding a phone again replaces its entry, including details stored by registration().
    m_users.insert(phone, user);
}

QList<QUrlQuery> LoopbackPushService::queries(const QByteArray& path) const
{
    QList<QUrlQuery> found;
    // The path is compared without its query. A request that had no query still adds an empty
    // entry, so the list has one entry per request.
    for (const RecordedRequest& r : m_server.requests())
        if (r.path == path)
            found << queryOf(r);
    return found;
}

CannedAnswer LoopbackPushService::lookup(const RecordedRequest& request) const
{
    const QUrlQuery query = queryOf(request);
    // The key is tested before the phone: a wrong key gives code 2 with an empty phone, while
    // codes 0 (not bound) and 1 (bound) echo the phone asked for.
    if (item(query, QStringLiteral("key")) != accessKey)
        return CannedAnswer::json(
            "{\"code\":2,\"Email\":\"\",\"WeChat\":\"\",\"openid\":\"\",\"phone\":\"\"}");
    const QString phone = item(query, QStringLiteral("phone"));
    const auto found = m_users.constFind(phone);
    // Members in the service's order: each pattern the monitor reads needs the comma after it.
    const User user = found == m_users.constEnd() ? User{} : *found;
    const QByteArray body = "{\"code\":" + QByteArray(found == m_users.constEnd() ? "0" : "1") +
                            ",\"Email\":\"" + user.email.toUtf8() + "\",\"WeChat\":\"" +
                            user.weChat.toUtf8() + "\",\"openid\":\"" + user.openId.toUtf8() +
                            "\",\"phone\":\"" + phone.toUtf8() + "\"}";
    return CannedAnswer::json(body);
}

CannedAnswer LoopbackPushService::registration(const RecordedRequest& request)
{
    const QUrlQuery query = queryOf(request);
    const QString phone = item(query, QStringLiteral("phone"));
    // A mutable iterator, since the entry is edited in place. Both fields are overwritten, so a
    // parameter left out clears its value; openId stays as bound.
    const auto found = m_users.find(phone);
    if (found == m_users.end())
        return CannedAnswer::json(QStringLiteral("{\"msg\":\"手机号未关注服务号\"}").toUtf8());
    found->email = item(query, QStringLiteral("Email"));
    found->weChat = item(query, QStringLiteral("WeChat"));
    return CannedAnswer::json(QStringLiteral("{\"msg\":\"添加成功\"}").toUtf8());
}

CannedAnswer LoopbackPushService::token()
{
    // Each request replaces the token, so the one issued before it is refused with 40001 from then
    // on.
    ++m_tokensIssued;
    m_tokenExpired = false;
    m_token = QStringLiteral("TOKEN-%1-secret").arg(m_tokensIssued);
    CannedAnswer answer =
        CannedAnswer::json("{\"access_token\":\"" + m_token.toUtf8() + "\",\"expires_in\":7200}");
    answer.delayMs = tokenDelayMs;
    return answer;
}

int LoopbackPushService::checkToken(const RecordedRequest& request)
{
    const QString sent = item(queryOf(request), QStringLiteral("access_token"));
    // The empty check matters before the first token is issued: m_token is empty then, and a
    // request without a token would otherwise match it.
    if (sent.isEmpty() || sent != m_token)
        return 40001; // invalid credential
    // The flag stays set until token() runs, so repeated messages with this token keep getting
    // 42001.
    if (m_tokenExpired)
        return 42001; // access_token expired
    return 0;
}

CannedAnswer LoopbackPushService::templateMessage(const RecordedRequest& request)
{
    if (const int code = checkToken(request))
        return CannedAnswer::json(errReply(code, "token"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return CannedAnswer::json(errReply(47001, "data format error"));
    const QJsonObject message = doc.object();
    if (message.value(QStringLiteral("template_id")).toString() != templateId)
        return CannedAnswer::json(errReply(40037, "invalid template_id"));
    // Stored only after the token, JSON and template checks, so refused messages never show up in
    // templateMessages().
    m_templates << message;
    // Counting starts from 1000, so the first accepted message gets 1001; refused ones use up no
    // number.
    return CannedAnswer::json("{\"errcode\":0,\"errmsg\":\"ok\",\"msgid\":" + QByteArray::number(++m_msgId) +
                              "}");
}

CannedAnswer LoopbackPushService::customerMessage(const RecordedRequest& request)
{
    if (const int code = checkToken(request))
        return CannedAnswer::json(errReply(code, "token"));
    // A parse failure gives a null document, which is no object either, so one test covers both
    // cases.
    if (!QJsonDocument::fromJson(request.body).isObject())
        return CannedAnswer::json(errReply(47001, "data format error"));
    m_customer << request.body;
    return CannedAnswer::json("{\"errcode\":0,\"errmsg\":\"ok\"}");
}
