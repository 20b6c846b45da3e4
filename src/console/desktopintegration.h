#pragma once

#include <QObject>

#include <optional>

class QIcon;
class QMenu;
class QSystemTrayIcon;

// The tray icon: the program icon, a tooltip, the tray menu on right click,
// and a restore request on a left click or double-click. The window decides
// what restoring means (the restore gate).
class DesktopIntegration final : public QObject {
    Q_OBJECT
public:
    DesktopIntegration(const QIcon& icon, QMenu* trayMenu, QObject* parent = nullptr);

    // Whether minimising may hide the window: only while the tray icon is
    // shown, so the window can come back. Shows the icon if a tray has
    // appeared since start (a tray host that started after the program).
    bool trayReady();
    // For platforms that report the tray late, and for tests.
    void overrideTrayAvailable(std::optional<bool> available);

    void setToolTip(const QString& text);
    QString toolTip() const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }

signals:
    void restoreRequested();

private:
    QSystemTrayIcon* m_tray;
    std::optional<bool> m_override;
};
