#include "push/bindingchecks.h"

#include "push/pushtexts.h"
#include "web/patterns.h"

#include <algorithm>

namespace BindingChecks {

namespace {

// The checks' patterns match the whole field, not a piece of it.
bool whole(const QString& pattern, const QString& text)
{
    return !Pattern(QStringLiteral("^(?:") + pattern + QStringLiteral(")$")).execute(text).isEmpty();
}

bool digitsOnly(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::optional<BindingFault> phone(const QString& phone)
{
    using namespace PushTexts;
    if (phone.isEmpty())
        return BindingFault{Incomplete, PhoneEmpty};
    // The pattern's class also holds the comma: the number must be digits besides.
    if (!digitsOnly(phone) || !whole(PhonePattern, phone))
        return BindingFault{PhoneWrongTitle, PhoneWrong};
    return std::nullopt;
}

std::optional<BindingFault> all(const QString& phoneNumber, const QString& weChat, const QString& email)
{
    using namespace PushTexts;
    if (auto fault = phone(phoneNumber))
        return fault;
    if (weChat.isEmpty())
        return BindingFault{Incomplete, WeChatEmpty};
    if (!Pattern(WeChatDigitPattern).execute(weChat.left(1)).isEmpty())
        return BindingFault{WeChatWrongTitle, WeChatWrong};
    if (email.isEmpty())
        return BindingFault{Incomplete, EmailEmpty};
    if (!whole(EmailPattern, email))
        return BindingFault{EmailWrongTitle, EmailWrong};
    return std::nullopt;
}

} // namespace BindingChecks
