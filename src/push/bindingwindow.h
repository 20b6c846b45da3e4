#pragma once

#include "push/bindingflow.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The binding window "登录手机" (menu item 微信告警): the phone on the first
// tab, WeChat ID and e-mail on the second, BindingFlow behind them. It runs
// beside the main window, never modal, and closes once the binding is stored.
class BindingWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a new window (the front end keeps it to one). Without
    // a push service, or with a binding stored and known, it says so in one
    // message instead and opens nothing (nullptr): a PC binds once.
    static BindingWindow* open(QWidget* parent, const BindingContext& context);

    explicit BindingWindow(const BindingContext& context, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls(const QString& followAddress);
    void showDetails(const ConfirmedPhone& confirmed);
    void followBusy(bool busy);

    BindingFlow* m_flow;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_phone = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_stepThree = nullptr;
    QLineEdit* m_confirmedPhone = nullptr;
    QLineEdit* m_weChat = nullptr;
    QLineEdit* m_email = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_finish = nullptr;
};
