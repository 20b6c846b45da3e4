#pragma once

#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The windows' controls as their designs give them: a name (the control's
// objectName, by which tests find it), a text and a fixed place.
namespace NamedControls {

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QLineEdit* lineEdit(QWidget* parent, const QString& name, const QRect& geometry);

// A white client area, as several designs ask for.
void setWhite(QWidget* window);
// Moves the window's frame to the centre of the screen that `near` is on
// (the primary screen without one).
void centreOnScreen(QWidget* window, const QWidget* near);
// Shows the window centred that way and active. Centred before it shows and
// again once its frame is known, so it neither jumps nor sits off-centre.
void showCentred(QWidget* window, const QWidget* near);
// A window that is open already comes back: out of the taskbar, in front, active.
void bringToFront(QWidget* window);

} // namespace NamedControls
