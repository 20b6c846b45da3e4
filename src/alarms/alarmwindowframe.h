#pragma once

#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the alarm windows share: a white window of fixed size, centred on the
// screen, with named controls at fixed places.
namespace AlarmWindowFrame {

void setWhite(QWidget* window);
// Fixed client size, centred on the screen of near (or the primary screen).
void place(QWidget* window, QSize size, const QWidget* near);
// Centres the window's frame; again once shown, when the frame is known.
void centre(QWidget* window, const QWidget* near);

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
QLineEdit* lineEdit(QWidget* parent, const QString& name, const QRect& geometry);

} // namespace AlarmWindowFrame
