/*
 * Builds the form for changing the restore password and runs one change at a time through it.
 * confirm() locks the form and queues the three texts with RestorePassword, whose worker thread
 * does the slow hashing. finish() receives the result back on the window's own thread, unlocks the
 * form, then closes it or points the user to the box to correct. m_busy spans the time between the
 * two and holds off Esc and a second confirmation.
 */
#include "lock/setpasswordwindow.h"

#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "lock/locktexts.h"
#include "lock/lockwindowframe.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SetPasswordWindow* SetPasswordWindow::open(QWidget* parent, RestorePassword& password, Prompter& prompter)
{
    auto* window = new SetPasswordWindow(password, prompter, parent);
    window->present();
    return window;
}

void SetPasswordWindow::present()
{
    LockWindowFrame::present(this, m_current);
}

SetPasswordWindow::SetPasswordWindow(RestorePassword& password, Prompter& prompter, QWidget* parent)
    : QWidget(parent, LockWindowFrame::flags()), m_password(password), m_prompter(prompter.over(this))
{
    using namespace LockWindowFrame;
    using namespace NamedControls;
    place(this, QSize(301, 219), parent);
    label(this, QStringLiteral("标签_密码提示框"), LockTexts::SetPasswordHeading, QRect(29, 15, 240, 24))
        ->setAlignment(Qt::AlignCenter);
    label(this, QStringLiteral("标签_当前密码"), LockTexts::CurrentPassword, QRect(32, 61, 56, 24));
    m_current = passwordEdit(this, QStringLiteral("编辑框_当前密码"), QRect(88, 61, 176, 24));
    label(this, QStringLiteral("标签_设置密码"), LockTexts::NewPassword, QRect(32, 100, 56, 24));
    m_new = passwordEdit(this, QStringLiteral("编辑框_设置密码"), QRect(88, 100, 176, 24));
    label(this, QStringLiteral("标签_确认密码"), LockTexts::ConfirmPassword, QRect(32, 138, 56, 24));
    m_confirm = passwordEdit(this, QStringLiteral("编辑框_确认密码"), QRect(88, 136, 176, 24));
    m_ok = button(this, QStringLiteral("按钮_确认"), LockTexts::Confirm, QRect(112, 173, 64, 24));
    m_cancel = button(this, QStringLiteral("按钮_取消"), LockTexts::Cancel, QRect(200, 173, 64, 24));

    // Enter in the first two boxes moves on; in the confirmation it confirms.
    connect(m_current, &QLineEdit::returnPressed, this, [this] { m_new->setFocus(); });
    connect(m_new, &QLineEdit::returnPressed, this, [this] { m_confirm->setFocus(); });
    connect(m_confirm, &QLineEdit::returnPressed, this, &SetPasswordWindow::confirm);
    connect(m_ok, &QPushButton::clicked, this, &SetPasswordWindow::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

void SetPasswordWindow::keyPressEvent(QKeyEvent* event)
{
    // During a change Esc falls through to the base class, matching the disabled cancel button.
    if (event->key() == Qt::Key_Escape && !m_busy) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SetPasswordWindow::confirm()
{
    if (m_busy)
        return;
    // Lock before queuing, so that a second Enter cannot queue the same change again.
    setBusy(true);
    // The window is also the context: if it is destroyed before the answer arrives, the callback
    // is skipped and its captured pointer is never used.
    m_password.changeLater(m_current->text(), m_new->text(), m_confirm->text(), this,
                           [this](RestorePassword::ChangeResult result) { finish(result); });
}

void SetPasswordWindow::finish(RestorePassword::ChangeResult result)
{
    using Result = RestorePassword::ChangeResult;
    // Unlock first, because a disabled box cannot take the focus given below.
    setBusy(false);
    if (result == Result::Changed) {
        emit passwordChanged();
        close();
        return;
    }
    // Clear what was wrong and put the cursor there; the message says only what was wrong.
    QLineEdit* retry = m_new;
    switch (result) {
    // The current password is checked before the new one, so the new texts have not been judged
    // yet and stay.
    case Result::WrongCurrent:
        m_current->clear();
        retry = m_current;
        break;
    case Result::Mismatch:
        m_new->clear();
        m_confirm->clear();
        break;
    // Changed has already returned above; the other three keep the typed texts and go back to the
    // new password.
    case Result::Changed:
    case Result::Empty:
    case Result::TooLong:
    case Result::NotSaved:
        break;
    }
    retry->setFocus();
    m_prompter->warn(LockTexts::MessageTitle, RestorePassword::message(result));
}

void SetPasswordWindow::setBusy(bool busy)
{
    m_busy = busy;
    // The casts give the braced list one element type, which line edits and buttons would not
    // otherwise share.
    for (QWidget* control :
         {static_cast<QWidget*>(m_current), static_cast<QWidget*>(m_new), static_cast<QWidget*>(m_confirm),
          static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        control->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}
