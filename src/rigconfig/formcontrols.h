#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// The small windows of the settings window (fill windows, coin switch): a
// fixed-size window beside its parent that runs alongside it and is gone
// when closed; its named controls come from NamedControls, drop-down lists
// from here.
namespace FormControls {

// Not shown yet: the caller adds its controls, then calls show().
QWidget* window(QWidget* parent, const QString& title, QSize size);
// Shows the new window centred over its parent (or on the screen) and active.
void present(QWidget* window);

// A drop-down list; an editable one also takes typed text.
QComboBox* comboBox(QWidget* window, const QString& name, const QStringList& items, const QRect& geometry,
                    bool editable = false);

} // namespace FormControls
