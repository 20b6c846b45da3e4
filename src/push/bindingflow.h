#pragma once

#include "push/pushbinding.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Prompter;
class RunLog;
class Settings;
class WebClient;
struct BindingFault;
struct WebAnswer;

// What the binding window works with. The two functions connect it to the
// start-up association without depending on how that is built.
struct BindingContext {
    Settings& settings;
    WebClient& web; // the program's one client
    Prompter& prompter;
    RunLog& runLog;
    QString machineId; // "code=" of every request
    // The binding the start-up association found; an empty function: none.
    std::function<PushBinding()> currentBinding;
    // Runs the association again once a new binding is stored; may be empty.
    std::function<void()> onBound;
};

// The phone as the lookup confirmed it, for the second tab.
struct ConfirmedPhone {
    QString phone;
    // Both set when the service knows them already, else both empty.
    QString weChat;
    QString email;
    QString stepText; // the step-3 line of the second tab
};

// Binding a phone in two steps: the phone lookup ("下一步 >"), then the
// registration of WeChat ID and e-mail ("完成"). Checks the fields, sends the
// requests (one at a time), tells the operator the outcome and stores the
// binding in config.ini (WeChat: phone, then Reg). docs/push-service.md gives
// the requests and replies.
class BindingFlow : public QObject {
    Q_OBJECT
public:
    explicit BindingFlow(BindingContext context, QObject* parent = nullptr);

    // The message about a binding that is stored (Reg and phone) and that the
    // association found; nullopt otherwise.
    static std::optional<QString> existingBinding(const Settings& settings, const PushBinding& binding);

    // "下一步 >": checks the phone and looks it up.
    void confirmPhone(const QString& phone);
    // "完成": checks the details (trimmed) and registers them for the confirmed phone.
    void registerDetails(const QString& weChat, const QString& email);

    bool busy() const { return m_busy; }
    // The window's title: "登录手机", or what the running request does.
    QString title() const { return m_title; }

signals:
    void titleChanged(const QString& title);
    void busyChanged(bool busy);
    // The phone is bound on the service: on to the second tab.
    void phoneConfirmed(const ConfirmedPhone& confirmed);
    // The binding is stored; the window's work is done.
    void bound();

private:
    // False, told in one message, when push is not configured.
    bool configured();
    void refuse(const BindingFault& fault);
    void begin(const QString& title);
    void end();
    // Why an answer cannot be read, in the operator's words; nullopt when it can.
    std::optional<QString> unusable(const WebAnswer& answer, const QString& request);
    void lookedUp(const QString& phone, const WebAnswer& answer);
    void registered(const QString& phone, const WebAnswer& answer);

    BindingContext m_context;
    QString m_confirmedPhone;
    QString m_title;
    bool m_busy = false;
};
