#include "help/helpshortcut.h"

#include "help/helpwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

HelpShortcut::HelpShortcut(QWidget* mainWindow, Settings& settings, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_settings(settings)
{
    qApp->installEventFilter(this);
}

QString HelpShortcut::topicFor(const QWidget* window) const
{
    for (const QMetaObject* type = window ? window->metaObject() : nullptr; type; type = type->superClass()) {
        if (const auto it = m_topics.find(QString::fromLatin1(type->className())); it != m_topics.end())
            return *it;
    }
    return {};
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
    if (qobject_cast<const HelpWindow*>(window))
        return true;
    HelpWindow::open(m_mainWindow, m_settings, topicFor(window));
    return true;
}
