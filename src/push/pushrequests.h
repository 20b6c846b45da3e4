#pragma once

#include "web/webrequest.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct AlarmNotice;
struct PushConfig;

// The push service's requests as docs/push-service.md writes them. Every value
// from outside (a stored phone, a rig's name, a service's openid) is
// percent-encoded in a query and escaped in JSON, so it can never change what
// the request or the message says.
namespace PushRequests {

using QueryItems = QList<QPair<QString, QString>>;

// The address as it stands with the items appended ("?", or "&" when it has
// a query already; before a fragment); values UTF-8 and percent-encoded.
QString withQuery(const QString& address, const QueryItems& items);

// `code` is the PC's identifier (MachineId).
WebRequest lookup(const PushConfig& config, const QString& phone, const QString& code);
WebRequest registration(const PushConfig& config, const QString& phone, const QString& email,
                        const QString& weChat, const QString& code);
WebRequest token(const PushConfig& config, const QString& code);
WebRequest count(const PushConfig& config, const QString& code);
// A POST of a JSON message, UTF-8, to a WeChat message address with the token.
WebRequest message(const QString& address, const QString& token, const QByteArray& json);

// The template message of a notice; occurtime is the notice's local time. A
// "\n" of the push texts (a backslash and an n) goes as the line break it
// stands for.
QByteArray templateMessage(const QString& openId, const QString& templateId, const AlarmNotice& notice);
// The customer-service text message, from the fixed pieces of PushTexts.
QByteArray customerMessage(const QString& openId, const QString& text, const QString& account);
// The text as the inside of a JSON string (no quotes around it).
QString jsonEscaped(const QString& text);

} // namespace PushRequests
