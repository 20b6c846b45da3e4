#include "help/helpshortcut.h"

#include "help/helpwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

HelpShortcut::HelpShortcut(Help help, QObject* parent) : QObject(parent), m_help(std::move(help))
{
    qApp->installEventFilter(this);
}

bool HelpShortcut::eventFilter(QObject* watched, QEvent* event)
{
    // The first receiver of the key takes it (the filter sees it before any
    // widget), so it is handled once; the help window's own F1 does nothing.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (!qobject_cast<const HelpWindow*>(window))
        m_help(window);
    return true;
}
