#pragma once

#include <QString>

#include <optional>

// Why the binding window refuses what was typed: the message box's title and text.
struct BindingFault {
    QString title;
    QString message;

    bool operator==(const BindingFault&) const = default;
};

// The binding window's field checks, each field as a whole: a phone number
// inside a longer one, or an address with more after it, is refused.
namespace BindingChecks {

// The first tab: 11 digits, "1" and one of 3, 4, 5, 7, 8 first.
std::optional<BindingFault> phone(const QString& phone);
// Every field in the order the operator is told about them: phone, WeChat
// ID, e-mail. The WeChat ID and the e-mail are checked as given (the flow
// trims them first).
std::optional<BindingFault> all(const QString& phone, const QString& weChat, const QString& email);

} // namespace BindingChecks
