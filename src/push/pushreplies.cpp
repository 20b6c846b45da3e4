/*
 * Cuts single values out of the service's reply texts by pattern, without parsing them as JSON.
 * Numbers pass through wholeNumber(), so callers get a usable value or nullopt.
 */
#include "push/pushreplies.h"

#include "push/pushtexts.h"
#include "web/patterns.h"

namespace PushReplies {

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    // An empty cut, a negative number and one too large for an int all end as nullopt; "0" is a
    // valid 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

} // namespace

PushBinding lookup(const QString& reply)
{
    // The order has to match PushBinding's fields: all four are QString, so a swap would compile
    // unnoticed.
    return {Pattern::cut(PushTexts::CodeReply, reply), Pattern::cut(PushTexts::EmailReply, reply),
            Pattern::cut(PushTexts::WeChatReply, reply), Pattern::cut(PushTexts::OpenIdReply, reply)};
}

QString registrationMessage(const QString& reply)
{
    return Pattern::cut(PushTexts::MsgReply, reply);
}

QString accessToken(const QString& reply)
{
    return Pattern::cut(PushTexts::TokenReply, reply);
}

std::optional<int> expiresIn(const QString& reply)
{
    return wholeNumber(Pattern::cut(QStringLiteral("\"expires_in\":(\\d+)"), reply));
}

QString errCode(const QString& reply)
{
    // Trimmed because callers compare the code with exact texts such as "0".
    return Pattern::cut(PushTexts::ErrCodeReply, reply).trimmed();
}

std::optional<int> sentToday(const QString& reply)
{
    return wholeNumber(Pattern::cut(PushTexts::NubReply, reply));
}

std::optional<int> serviceDailyLimit(const QString& reply)
{
    return wholeNumber(Pattern::cut(PushTexts::MaxReply, reply));
}

} // namespace PushReplies
