/*
 * Creates child controls at fixed places and positions, shows or raises windows, keeping no state
 * between calls.
 */
#include "base/namedcontrols.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace NamedControls {

namespace {
// Returns the pointer with its own type, so each factory below can create, name and place a
// control in one expression. The parent given to the constructor owns the control and deletes it;
// the geometry is relative to that parent.
template <typename Control> Control* place(Control* control, const QString& name, const QRect& geometry)
{
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}
} // namespace

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    return place(new QLabel(text, parent), name, geometry);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    return place(new QPushButton(text, parent), name, geometry);
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    return place(new QCheckBox(text, parent), name, geometry);
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, const QRect& geometry)
{
    return place(new QLineEdit(parent), name, geometry);
}

void setWhite(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    // Without this, a widget that is not a window of its own would leave the new colour unpainted.
    window->setAutoFillBackground(true);
}

void centreOnScreen(QWidget* window, const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Frame and move() both count the title bar. A 400x300 frame on a 1920x1040 area at 0,0 lands
    // at 760,370.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void showCentred(QWidget* window, const QWidget* near)
{
    centreOnScreen(window, near);
    window->show();
    centreOnScreen(window, near);
    window->activateWindow();
}

void bringToFront(QWidget* window)
{
    // Also ends a maximized or full-screen state, not just a minimized one.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace NamedControls
