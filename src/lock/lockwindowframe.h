#pragma once

#include <QRect>
#include <QString>

class QLineEdit;
class QWidget;

// The frame and the password box the two password windows share: no frame and no
// title bar, over every other window, kept out of the taskbar, centred on the
// screen, gone when closed.
namespace LockWindowFrame {

// Window flags for the constructor.
Qt::WindowFlags flags();
// Fixed outer size, centred on the screen of parent (or the primary screen).
void place(QWidget* window, QSize size, const QWidget* parent);
// Shows the window in front and puts the keyboard focus into edit.
void present(QWidget* window, QLineEdit* edit);

// A password box: at most 20 characters, shown as "*".
QLineEdit* passwordEdit(QWidget* window, const QString& name, const QRect& geometry);

} // namespace LockWindowFrame
