#pragma once

#include "console/windowcommand.h"

#include <QHash>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's menus: the menu bar, the rig table's popup "右键表格菜单"
// and the tray popup "托盘菜单". Every action has an objectName, 菜单_ + text
// in the menu bar, 右键_ + text in the table popup, 托盘_ + text in the tray
// popup. The items that open windows come from the front end's table of
// windows (addWindows), each connected as it is made; the console's own
// commands are found by name by the parts that own them. An item whose
// command is not connected yet is disabled, so no item ever does nothing
// silently.
class MainMenus final : public QObject {
    Q_OBJECT
public:
    // Fills the window's menu bar; the popups belong to the window too.
    MainMenus(QMenuBar* bar, QWidget* window);

    // Places the window items in their menus, in the order given; false
    // (and nothing placed) for a command naming no menu of the bar.
    bool addWindows(const QList<WindowCommand>& commands);

    // nullptr for an unknown name.
    QAction* action(const QString& objectName) const;
    QMenu* tableMenu() const { return m_tableMenu; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QList<QAction*> allActions() const { return m_actions.values(); }

private:
    QMenu* addMenu(QMenuBar* bar, const QString& title);
    QAction* add(QMenu* menu, const QString& prefix, const QString& text, const QString& shortcut = {});
    QAction* addWindow(QMenu* menu, QAction* before, const QString& prefix, const WindowCommand& command);

    QWidget* m_window;
    // Per menu title: the menu, and the console's item the window items go
    // before (nullptr: at the end).
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_windowsBefore;
    QAction* m_trayWindowsBefore = nullptr;
    QString m_lastTrayMenu;
    QMenu* m_tableMenu = nullptr;
    QMenu* m_trayMenu = nullptr;
    QHash<QString, QAction*> m_actions;
};
