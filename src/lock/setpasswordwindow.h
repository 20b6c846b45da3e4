#pragma once

#include "base/prompter.h"
#include "lock/restorepassword.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

// The set-password window (menu item 设置密码): current password, new
// password and its confirmation. Shown without a nested event loop; it closes
// itself once the new password is stored, or on 取消 / Esc.
class SetPasswordWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a new window; the front end keeps it to one.
    static SetPasswordWindow* open(QWidget* parent, RestorePassword& password, Prompter& prompter);

    SetPasswordWindow(RestorePassword& password, Prompter& prompter, QWidget* parent = nullptr);
    // Brings it to the front with the cursor in the current password, as when it opened.
    void present();

signals:
    void passwordChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();
    void finish(RestorePassword::ChangeResult result);
    void setBusy(bool busy);

    RestorePassword& m_password;
    std::unique_ptr<Prompter> m_prompter; // its messages come up over it
    bool m_busy = false;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
