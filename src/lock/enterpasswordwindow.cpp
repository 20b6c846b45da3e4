/*
 * Asks for the password in a small window and runs a callback once it matches. ask() shows the
 * window, confirm() hands the entry to RestorePassword, and the answer arrives in finish(), which
 * either closes the window and runs the callback or readies it for another try. m_busy is set from
 * confirm() to finish() and holds off a second check and closing by Esc.
 */
#include "lock/enterpasswordwindow.h"

#include "base/namedcontrols.h"
#include "base/prompter.h"
#include "lock/locktexts.h"
#include "lock/lockwindowframe.h"
#include "lock/restorepassword.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

EnterPasswordWindow* EnterPasswordWindow::ask(QWidget* parent, RestorePassword& password, Prompter& prompter,
                                              std::function<void()> onAccepted)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A closed window may still be listed until its deferred deletion, so only a visible one
        // is reused.
        if (auto* existing = qobject_cast<EnterPasswordWindow*>(window); existing && existing->isVisible()) {
            LockWindowFrame::present(existing, existing->m_entry);
            return existing;
        }
    }
    // The window deletes itself when closed (place() sets WA_DeleteOnClose), so the returned
    // pointer must not be used after that.
    auto* window = new EnterPasswordWindow(password, prompter, std::move(onAccepted), parent);
    LockWindowFrame::present(window, window->m_entry);
    return window;
}

EnterPasswordWindow::EnterPasswordWindow(RestorePassword& password, Prompter& prompter,
                                         std::function<void()> onAccepted, QWidget* parent)
    : QWidget(parent, LockWindowFrame::flags()), m_password(password), m_prompter(prompter.over(this)),
      m_onAccepted(std::move(onAccepted))
{
    using namespace LockWindowFrame;
    using namespace NamedControls;
    place(this, QSize(268, 123), parent);
    m_heading =
        label(this, QStringLiteral("标签_恢复提示框"), LockTexts::EnterPasswordHeading, QRect(8, 8, 240, 24));
    m_heading->setAlignment(Qt::AlignCenter);
    label(this, QStringLiteral("标签_设置密码"), LockTexts::Password, QRect(16, 42, 56, 24));
    m_entry = passwordEdit(this, QStringLiteral("编辑框_输入密码"), QRect(72, 42, 176, 24));
    m_ok = button(this, QStringLiteral("按钮_确认"), LockTexts::Confirm, QRect(96, 81, 64, 24));
    m_cancel = button(this, QStringLiteral("按钮_取消"), LockTexts::Cancel, QRect(184, 81, 64, 24));

    connect(m_entry, &QLineEdit::returnPressed, this, &EnterPasswordWindow::confirm);
    connect(m_ok, &QPushButton::clicked, this, &EnterPasswordWindow::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

void EnterPasswordWindow::keyPressEvent(QKeyEvent* event)
{
    // While a check runs Esc does not close the window, just as setBusy() disables the cancel
    // button.
    if (event->key() == Qt::Key_Escape && !m_busy) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EnterPasswordWindow::confirm()
{
    if (m_busy)
        return;
    setBusy(true);
    m_password.verifyLater(m_entry->text(), this, [this](bool matched) { finish(matched); });
}

void EnterPasswordWindow::finish(bool matched)
{
    // Comes first because a disabled entry cannot take the focus that a wrong password gives back
    // to it below.
    setBusy(false);
    if (matched) {
        // close() only schedules the deletion, but the callback may reopen the
        // gate, so it runs last and from a copy.
        const auto accepted = std::move(m_onAccepted);
        // A moved-from std::function has an unspecified value; clearing it makes sure that the
        // callback cannot run twice.
        m_onAccepted = nullptr;
        close();
        if (accepted)
            accepted();
        return;
    }
    // The window is ready for the next try before the message comes up.
    m_entry->clear();
    m_heading->setText(LockTexts::EnterAgain);
    m_entry->setFocus();
    m_prompter->warn(LockTexts::MessageTitle, LockTexts::WrongPassword);
}

// Calls come in pairs: confirm() turns it on and finish() turns it off whatever the result, or the
// window would stay locked.
void EnterPasswordWindow::setBusy(bool busy)
{
    m_busy = busy;
    m_entry->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}
