#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The small windows of the settings window (fill windows, coin switch): a
// fixed-size window beside its parent that runs alongside it and is gone
// when closed, with named controls at fixed places.
namespace FormControls {

// Not shown yet: the caller adds its controls, then calls show().
QWidget* window(QWidget* parent, const QString& title, QSize size);
// Shows the new window centred over its parent (or on the screen) and active.
void present(QWidget* window);

QLabel* label(QWidget* window, const QString& name, const QString& text, const QRect& geometry);
QPushButton* button(QWidget* window, const QString& name, const QString& text, const QRect& geometry);
QCheckBox* checkBox(QWidget* window, const QString& name, const QString& text, const QRect& geometry);
QLineEdit* lineEdit(QWidget* window, const QString& name, const QRect& geometry);
// A drop-down list; an editable one also takes typed text.
QComboBox* comboBox(QWidget* window, const QString& name, const QStringList& items, const QRect& geometry,
                    bool editable = false);

} // namespace FormControls
