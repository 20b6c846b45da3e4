#pragma once

#include "push/pushbinding.h"

#include <QString>

#include <optional>

// The push service's replies, read with the patterns the service is built to
// (docs/push-service.md); a member that is missing reads as empty.
namespace PushReplies {

// The phone lookup's reply: the binding as the service knows it.
PushBinding lookup(const QString& reply);
// The registration's "msg".
QString registrationMessage(const QString& reply);
QString accessToken(const QString& reply);
// Seconds the token is good for ("expires_in"); nullopt when the reply says none.
std::optional<int> expiresIn(const QString& reply);
// "errcode" as the reply writes it (a number, or text); empty when absent.
QString errCode(const QString& reply);
// "nub" (sent today) and "max" (the service's daily limit); nullopt unless a whole number.
std::optional<int> sentToday(const QString& reply);
std::optional<int> serviceDailyLimit(const QString& reply);

} // namespace PushReplies
