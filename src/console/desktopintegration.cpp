/*
 * Owns the tray icon, turns clicks on it into restoreRequested, and answers whether the icon can
 * be counted on to bring a hidden window back.
 */
#include "console/desktopintegration.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

DesktopIntegration::DesktopIntegration(const QIcon& icon, QMenu* trayMenu, QObject* parent)
    : QObject(parent), m_tray(new QSystemTrayIcon(icon, this))
{
    m_tray->setObjectName(QStringLiteral("托盘图标"));
    // The tray shows the menu on right click by itself.
    m_tray->setContextMenu(trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons are ignored, above all Context: a right click opens the menu and must not
        // restore the window too.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit restoreRequested();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

bool DesktopIntegration::trayReady()
{
    // An override wins over the real tray in both directions; passing std::nullopt to
    // overrideTrayAvailable() returns to the real state.
    if (m_override)
        return *m_override;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    if (!m_tray->isVisible())
        m_tray->show();
    // Asks the icon again after show() instead of assuming it worked.
    return m_tray->isVisible();
}

void DesktopIntegration::overrideTrayAvailable(std::optional<bool> available)
{
    m_override = available;
}

void DesktopIntegration::setToolTip(const QString& text)
{
    m_tray->setToolTip(text);
}

QString DesktopIntegration::toolTip() const
{
    return m_tray->toolTip();
}
