#include "lock/lockwindowframe.h"

#include "base/namedcontrols.h"
#include "lock/restorepassword.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace LockWindowFrame {

Qt::WindowFlags flags()
{
    // Qt::Tool keeps the window out of the taskbar.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

void place(QWidget* window, QSize size, const QWidget* parent)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(size);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), size);
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void present(QWidget* window, QLineEdit* edit)
{
    if (window->isVisible())
        window->raise(); // already open: bring it to the front
    else
        window->show();
    window->activateWindow();
    edit->setFocus(Qt::ActiveWindowFocusReason);
}

QLineEdit* passwordEdit(QWidget* window, const QString& name, const QRect& geometry)
{
    QLineEdit* edit = NamedControls::lineEdit(window, name, geometry);
    edit->setMaxLength(RestorePassword::MaxLength);
    edit->setEchoMode(QLineEdit::Password);
    // Keep what was typed out of input-method candidate lists and predictions.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The platform's own mask character varies; the design shows "*" (code 42).
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

} // namespace LockWindowFrame
