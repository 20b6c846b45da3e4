#pragma once

#include "support/loopbackhttpserver.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

class Settings;

// The push service and the WeChat message interface on loopback, answering
// as docs/push-service.md says, and recording what arrived. A test makes a
// route slow, broken or silent with server().setAnswer(path, ...).
class LoopbackPushService {
public:
    struct User {
        QString email;
        QString weChat;
        QString openId;
    };

    static inline const QByteArray LookupPath = "/lookup";
    static inline const QByteArray RegisterPath = "/register";
    static inline const QByteArray TokenPath = "/token";
    static inline const QByteArray TemplatePath = "/message/template";
    static inline const QByteArray CustomerPath = "/message/custom";
    static inline const QByteArray CountPath = "/count";
    static inline const QByteArray SummaryPath = "/summary";
    static inline const QByteArray RigPath = "/rig";

    LoopbackPushService();
    bool start(quint16 port = 0) { return m_server.start(port); }
    LoopbackHttpServer& server() { return m_server; }

    // Writes every address, the access key, template identifier and
    // customer-service account of this service into settings (config.ini).
    void configure(Settings& settings) const;

    // A phone that follows the service account and bound itself there; the
    // lookup answers code 1 with the user's details (empty until registered
    // unless given here).
    void bindPhone(const QString& phone, const User& user);
    User user(const QString& phone) const { return m_users.value(phone); }

    // The next message sent with the current token answers "expired" (42001).
    void expireToken() { m_tokenExpired = true; }
    int tokensIssued() const { return m_tokensIssued; }
    QString currentToken() const { return m_token; }

    // How long the token route takes to answer.
    int tokenDelayMs = 0;

    // What the count query answers.
    int sentToday = 0;
    int dailyMax = 100;

    const QString accessKey = QStringLiteral("k3y0f7h3s3rv1c3x");
    const QString templateId = QStringLiteral("Tq2pXr7LmN4sVw9KbY3cZd8FhJ6gA1eR5uO0iWtEy2M");
    const QString customerAccount = QStringLiteral("kf2001@lanmai");

    // The requests that reached a path, their queries decoded.
    QList<QUrlQuery> queries(const QByteArray& path) const;
    // The template messages accepted (errcode 0), as JSON, in order.
    QList<QJsonObject> templateMessages() const { return m_templates; }
    // The customer-service messages accepted, their bodies as sent.
    QList<QByteArray> customerMessages() const { return m_customer; }

private:
    CannedAnswer lookup(const RecordedRequest& request) const;
    CannedAnswer registration(const RecordedRequest& request);
    CannedAnswer token();
    // errcode for a message request: 0 when its token is the current one.
    int checkToken(const RecordedRequest& request);
    CannedAnswer templateMessage(const RecordedRequest& request);
    CannedAnswer customerMessage(const RecordedRequest& request);

    LoopbackHttpServer m_server;
    QHash<QString, User> m_users; // by phone
    QString m_token;
    int m_tokensIssued = 0;
    bool m_tokenExpired = false;
    int m_msgId = 1000;
    QList<QJsonObject> m_templates;
    QList<QByteArray> m_customer;
};
