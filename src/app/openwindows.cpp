/*
 * Hands out the visible window of a kind, or runs make when find sees none, and ties the entry's
 * removal to the window's destruction.
 */
#include "app/openwindows.h"

#include "base/namedcontrols.h"

QWidget* OpenWindows::find(const QString& kind) const
{
    QWidget* window = m_windows.value(kind);
    return window && window->isVisible() ? window : nullptr;
}

QWidget* OpenWindows::open(const QString& kind, const Make& make)
{
    if (QWidget* window = find(kind)) {
        NamedControls::bringToFront(window);
        return window;
    }
    QWidget* window = make();
    if (!window)
        return nullptr;
    // Replaces the entry of a hidden window that still awaits its deletion.
    m_windows.insert(kind, window);
    connect(window, &QObject::destroyed, this, [this, kind, window] {
        // A later window of the same kind may stand there already.
        if (const QWidget* known = m_windows.value(kind); !known || known == window)
            m_windows.remove(kind);
    });
    return window;
}
