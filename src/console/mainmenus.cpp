/*
 * Builds the menu bar, the table's context menu and the tray menu, and records each command in one
 * map under its prefix plus text, which action() searches. The constructor adds the fixed commands
 * disabled and remembers, per menu, the item that window commands must precede. addWindows() comes
 * later and inserts those commands at the remembered places, with a twin in the tray where asked.
 */
#include "console/mainmenus.h"

#include "console/menutexts.h"
#include "console/tabletexts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace MenuTexts;

MainMenus::MainMenus(QMenuBar* bar, QWidget* window) : QObject(window), m_window(window)
{
    const QString& m = MenuBarPrefix;

    // The window items (addWindows) go before the item named for their menu.
    QMenu* monitor = addMenu(bar, MenuMonitor);
    // This menu's anchor is a separator, so the window items end up above it and the start, stop
    // and exit commands below.
    m_windowsBefore.insert(MenuMonitor, monitor->addSeparator());
    add(monitor, m, StartMonitor, QStringLiteral("Ctrl+F1"));
    add(monitor, m, StopMonitor, QStringLiteral("Ctrl+F2"));
    add(monitor, m, ExitMonitor, QStringLiteral("Ctrl+F3"));

    QMenu* rigs = addMenu(bar, MenuRigs);
    m_windowsBefore.insert(MenuRigs, add(rigs, m, RigTray, QStringLiteral("Shift+F8")));
    rigs->addSeparator();
    add(rigs, m, StartMining, QStringLiteral("Shift+F2"));
    add(rigs, m, StopMining, QStringLiteral("Shift+F3"));
    add(rigs, m, RestartMining, QStringLiteral("Shift+F4"));

    QMenu* table = addMenu(bar, MenuTable);
    add(table, m, SelectAll, QStringLiteral("Ctrl+A"));
    add(table, m, SelectNone, QStringLiteral("Ctrl+G"));
    add(table, m, InvertSelection, QStringLiteral("Ctrl+K"));
    table->addSeparator();
    add(table, m, SearchRigs, QStringLiteral("Ctrl+F"));
    add(table, m, FindNext, QStringLiteral("Ctrl+N"));

    QMenu* alarms = addMenu(bar, MenuAlarms);
    // E-mail alarms go through the push service (registered with the phone binding): no command here.
    QAction* email = add(alarms, m, EmailAlarm);
    // Hidden, yet it stays in the menu as the anchor for this menu's window items.
    email->setVisible(false);
    m_windowsBefore.insert(MenuAlarms, email);

    // These two menus start empty and have no anchor. The lookup in addWindows() then gives null,
    // and insertAction() with null appends.
    addMenu(bar, MenuUpdate);
    addMenu(bar, MenuTools);

    QMenu* help = addMenu(bar, MenuHelp);
    m_windowsBefore.insert(MenuHelp, add(help, m, VisitWebsite));

    m_tableMenu = new QMenu(TableTexts::ContextMenuName, window);
    m_tableMenu->setObjectName(TableTexts::ContextMenuName);
    add(m_tableMenu, TablePrefix, SetUpRig);
    // The selected rig's history.
    add(m_tableMenu, TablePrefix, HistoryCurves);
    // The context menu's items carry no shortcut: a second action with the same key in one window
    // would make the key ambiguous, and Qt would trigger neither.
    add(m_tableMenu, TablePrefix, RestartMining);
    m_tableMenu->addSeparator();
    add(m_tableMenu, TablePrefix, SelectAll);
    add(m_tableMenu, TablePrefix, SelectNone);
    add(m_tableMenu, TablePrefix, InvertSelection);
    m_tableMenu->addSeparator();
    add(m_tableMenu, TablePrefix, DeleteTicked);

    // The tray: the window items grouped by menu, then 访问官网 with the help group.
    m_trayMenu = new QMenu(TrayMenu, window);
    m_trayMenu->setObjectName(TrayMenu);
    m_trayWindowsBefore = add(m_trayMenu, TrayPrefix, VisitWebsite);
}

bool MainMenus::addWindows(const QList<WindowCommand>& commands)
{
    // All menu names are checked before anything is added, so a list with one unknown menu is
    // refused whole and leaves the menus as they were.
    for (const WindowCommand& command : commands) {
        if (!m_menus.contains(command.menu))
            return false;
    }
    for (const WindowCommand& command : commands) {
        // Each item goes directly before the same anchor, so items keep the order of the list: A,
        // then B, then the anchor.
        addWindow(m_menus.value(command.menu), m_windowsBefore.value(command.menu), MenuBarPrefix, command);
        if (!command.inTray)
            continue;
        // A separator goes in only when the menu changes from the previous tray item. Tray items
        // from menus X, X, Y, X get one before Y and one before the last X, so commands of one
        // menu should stand together in the list.
        if (!m_lastTrayMenu.isEmpty() && m_lastTrayMenu != command.menu)
            m_trayMenu->insertSeparator(m_trayWindowsBefore);
        // Kept in a member, so the grouping carries on across several calls.
        m_lastTrayMenu = command.menu;
        addWindow(m_trayMenu, m_trayWindowsBefore, TrayPrefix, command);
    }
    return true;
}

QAction* MainMenus::addWindow(QMenu* menu, QAction* before, const QString& prefix,
                              const WindowCommand& command)
{
    // The window is the parent, not the menu, so the action's lifetime follows the window.
    auto* action = new QAction(command.text, m_window);
    action->setObjectName(prefix + command.text);
    // The hotkey belongs to the bar's item: the key works in the window, and
    // the tray's twin of the item stays without one.
    if (!command.shortcut.isEmpty() && prefix != TrayPrefix)
        action->setShortcut(QKeySequence(command.shortcut, QKeySequence::PortableText));
    // A command without an open function still appears, but greyed out.
    action->setEnabled(bool(command.open));
    if (command.open)
        connect(action, &QAction::triggered, this, command.open);
    menu->insertAction(before, action);
    m_actions.insert(action->objectName(), action);
    return action;
}

// Gives null for an unknown name, so callers must check the result.
QAction* MainMenus::action(const QString& objectName) const
{
    return m_actions.value(objectName);
}

QMenu* MainMenus::addMenu(QMenuBar* bar, const QString& title)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(MenuBarPrefix + title);
    // Registering the title here is what lets addWindows() accept the menu.
    m_menus.insert(title, menu);
    return menu;
}

QAction* MainMenus::add(QMenu* menu, const QString& prefix, const QString& text, const QString& shortcut)
{
    // Disabled until the part that owns the command connects it.
    auto* action = new QAction(text, m_window);
    action->setObjectName(prefix + text);
    // PortableText reads the key names in their fixed English form, whatever the language of the
    // desktop.
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    action->setEnabled(false);
    menu->addAction(action);
    m_actions.insert(action->objectName(), action);
    return action;
}
