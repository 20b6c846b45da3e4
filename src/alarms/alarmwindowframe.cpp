/*
 * Builds the plain parts of a window: a white background, a fixed size centred on a screen, and
 * controls named and positioned by the caller. Each control is a child of parent, which owns and
 * deletes it, so callers need not free the returned pointers.
 */
#include "alarms/alarmwindowframe.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace AlarmWindowFrame {

void setWhite(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    // Without this a child widget would not paint the palette's colour itself.
    window->setAutoFillBackground(true);
}

void place(QWidget* window, QSize size, const QWidget* near)
{
    window->setFixedSize(size);
    centre(window, near);
}

void centre(QWidget* window, const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The outer frame is centred, in the area taskbars leave free: a frame of 400 by 300 in an
    // area of 1920 by 1040 at 0,0 moves to 760,370.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

} // namespace AlarmWindowFrame
