/*
 * Runs the two requests of a phone binding, the lookup and then the registration. Each goes
 * through field checks, begin, a fetch and a reply handler, which calls end before it reports the
 * outcome. m_busy keeps it to one request at a time, and m_confirmedPhone, set by a successful
 * lookup, is what lets a registration start. A reply's content is read only after unusable has
 * found no objection, and the settings are written before bound is emitted.
 */
#include "push/bindingflow.h"

#include "base/prompter.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "push/bindingchecks.h"
#include "push/pushconfig.h"
#include "push/pushreplies.h"
#include "push/pushrequests.h"
#include "push/pushtexts.h"
#include "web/webclient.h"

#include <QJsonDocument>

namespace {

// Valid JSON is not enough: an array is refused like a web page, so the reply parsers see only
// objects.
bool isJsonObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

} // namespace

BindingFlow::BindingFlow(BindingContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_title(PushTexts::WindowTitle)
{}

// The stored flag does not suffice. With a blank phone, or when the association found no binding,
// the result is nullopt and BindingWindow::open goes on to offer a new binding.
std::optional<QString> BindingFlow::existingBinding(const Settings& settings, const PushBinding& binding)
{
    const QString phone = settings.value(SettingKeys::WeChatPhone).trimmed();
    if (!settings.flag(SettingKeys::WeChatRegistered) || phone.isEmpty() || !binding.bound())
        return std::nullopt;
    return binding.weChat + PushTexts::Existing + phone;
}

void BindingFlow::confirmPhone(const QString& phone)
{
    // Busy is tested first, so a call during a running request returns without any message.
    if (m_busy || !configured())
        return;
    // The phone is checked untrimmed: a blank before or after the digits makes it a wrong number.
    if (const auto fault = BindingChecks::phone(phone)) {
        refuse(*fault);
        return;
    }
    const WebRequest request =
        PushRequests::lookup(PushConfig::read(m_context.settings), phone, m_context.machineId);
    // begin has to come before fetch: if a reply came at once, end would run first and the flow
    // would then stay busy.
    begin(PushTexts::CheckingPhone);
    m_context.web.fetch(request, this, [this, phone](const WebAnswer& answer) { lookedUp(phone, answer); });
}

void BindingFlow::registerDetails(const QString& weChat, const QString& email)
{
    // m_confirmedPhone keeps its value after a failed registration, so "完成" can be tried again
    // without a new lookup.
    if (m_busy || m_confirmedPhone.isEmpty() || !configured())
        return;
    const QString phone = m_confirmedPhone;
    const QString weChatId = weChat.trimmed();
    const QString mail = email.trimmed();
    if (const auto fault = BindingChecks::all(phone, weChatId, mail)) {
        refuse(*fault);
        return;
    }
    const WebRequest request = PushRequests::registration(PushConfig::read(m_context.settings), phone, mail,
                                                          weChatId, m_context.machineId);
    begin(phone + PushTexts::Submitting);
    m_context.web.fetch(request, this, [this, phone](const WebAnswer& answer) { registered(phone, answer); });
}

bool BindingFlow::configured()
{
    if (PushConfig::read(m_context.settings).configured())
        return true;
    m_context.prompter.inform(PushTexts::WindowTitle, PushTexts::NotConfigured);
    return false;
}

void BindingFlow::refuse(const BindingFault& fault)
{
    m_context.prompter.warn(fault.title, fault.message);
}

void BindingFlow::begin(const QString& title)
{
    // Both fields change before either signal goes out, so a slot that asks busy() or title() gets
    // the new state. end keeps to the same rule.
    m_busy = true;
    m_title = title;
    emit busyChanged(true);
    emit titleChanged(m_title);
}

void BindingFlow::end()
{
    m_busy = false;
    m_title = PushTexts::WindowTitle;
    emit titleChanged(m_title);
    emit busyChanged(false);
}

// Tests run from transport to content: timeout, other failure, body that is no JSON object. The
// last two also leave a run log note that starts with request; a timeout leaves none.
std::optional<QString> BindingFlow::unusable(const WebAnswer& answer, const QString& request)
{
    if (answer.error == WebError::Timeout)
        return PushTexts::TimedOut;
    // The technical reason goes to the log file; it never holds the query (the access key).
    if (!answer.ok()) {
        m_context.runLog.note(request + answer.detail);
        return answer.errorText();
    }
    if (!isJsonObject(answer.body)) {
        // Of the address only the host is noted, which keeps the query out of this line too.
        m_context.runLog.note(request + PushTexts::BadReply + u'（' + answer.url.host() + u'）');
        return PushTexts::BadReply;
    }
    return std::nullopt;
}

void BindingFlow::lookedUp(const QString& phone, const WebAnswer& answer)
{
    // Comes before every outcome, so that a message or a phoneConfirmed slot finds the flow idle
    // and a new request can start.
    end();
    using namespace PushTexts;
    if (const auto reason = unusable(answer, LookupFailedNote)) {
        m_context.prompter.warn(BindFailedTitle, *reason);
        return;
    }
    const PushBinding binding = PushReplies::lookup(answer.text());
    if (binding.notBound()) {
        m_context.prompter.warn(NotBoundTitle, PhoneLabel + phone + NotBound);
        return;
    }
    // A reply that is neither bound nor notBound ends here, with its code in the message.
    if (!binding.bound()) {
        m_context.prompter.warn(BindFailedTitle, phone + BindFailed + binding.code);
        return;
    }
    // Set before the signal, since a slot may call registerDetails, which returns at once while
    // this is empty.
    m_confirmedPhone = phone;
    // Both details or neither: a WeChat ID without an e-mail makes known false, and the phone goes
    // out with two empty fields and the StepThreeIncomplete text.
    const bool known = !binding.weChat.isEmpty() && !binding.email.isEmpty();
    emit phoneConfirmed(known ? ConfirmedPhone{phone, binding.weChat, binding.email, StepThreeRegistered}
                              : ConfirmedPhone{phone, {}, {}, StepThreeIncomplete});
}

void BindingFlow::registered(const QString& phone, const WebAnswer& answer)
{
    end();
    using namespace PushTexts;
    // Handled ahead of unusable so that the message is TimedOut alone, without RegisterFailed in
    // front of it.
    if (answer.error == WebError::Timeout) {
        m_context.prompter.warn(BindFailedTitle, TimedOut);
        return;
    }
    if (const auto reason = unusable(answer, RegisterFailedNote)) {
        m_context.prompter.warn(BindFailedTitle, RegisterFailed + u'\n' + *reason);
        return;
    }
    // Only an exact match with RegisterOk counts as success; with any other message nothing is
    // stored.
    if (PushReplies::registrationMessage(answer.text()) != RegisterOk) {
        m_context.prompter.warn(BindFailedTitle, RegisterFailed);
        return;
    }
    // One save: config.ini never says "registered" without the phone it belongs to.
    m_context.settings.setValues(
        {{SettingKeys::WeChatPhone, phone}, {SettingKeys::WeChatRegistered, Settings::On}});
    // The window closes first: a message over it would go with it.
    emit bound();
    m_context.prompter.inform(BoundTitle, Bound);
    if (m_context.onBound)
        m_context.onBound();
}
