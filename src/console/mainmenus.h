#pragma once

#include <QHash>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's menus: the menu bar, the rig table's popup "右键表格菜单"
// and the tray popup "托盘菜单". Every action has an objectName, 菜单_ + text
// in the menu bar, 右键_ + text in the table popup, 托盘_ + text in the tray
// popup; the parts that own a command find its actions by name and connect
// them. An item whose command is not connected yet is disabled, so no item
// ever does nothing silently.
class MainMenus final : public QObject {
    Q_OBJECT
public:
    // Fills the window's menu bar; the popups belong to the window too.
    MainMenus(QMenuBar* bar, QWidget* window);

    // nullptr for an unknown name.
    QAction* action(const QString& objectName) const;
    QMenu* tableMenu() const { return m_tableMenu; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QList<QAction*> allActions() const { return m_actions.values(); }

private:
    QMenu* addMenu(QMenuBar* bar, const QString& title);
    QAction* add(QMenu* menu, const QString& prefix, const QString& text, const QString& shortcut = {});

    QWidget* m_window;
    QMenu* m_tableMenu = nullptr;
    QMenu* m_trayMenu = nullptr;
    QHash<QString, QAction*> m_actions;
};
