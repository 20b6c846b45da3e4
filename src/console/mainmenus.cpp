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

    QMenu* monitor = addMenu(bar, MenuMonitor);
    add(monitor, m, SetPassword, QStringLiteral("Ctrl+F4"));
    monitor->addSeparator();
    add(monitor, m, StartMonitor, QStringLiteral("Ctrl+F1"));
    add(monitor, m, StopMonitor, QStringLiteral("Ctrl+F2"));
    add(monitor, m, ExitMonitor, QStringLiteral("Ctrl+F3"));

    QMenu* rigs = addMenu(bar, MenuRigs);
    add(rigs, m, RigSettings, QStringLiteral("Shift+F1"));
    add(rigs, m, RigTray, QStringLiteral("Shift+F8"));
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
    add(alarms, m, AlarmParameters);
    add(alarms, m, WeChatAlarm);
    // E-mail alarms go through the push service (registered with the phone binding): no command here.
    add(alarms, m, EmailAlarm)->setVisible(false);

    QMenu* update = addMenu(bar, MenuUpdate);
    add(update, m, UpdateProgram);

    QMenu* tools = addMenu(bar, MenuTools);
    add(tools, m, ProfitCalculator);
    add(tools, m, PriceYield);
    add(tools, m, ProfitComparison);

    QMenu* help = addMenu(bar, MenuHelp);
    add(help, m, HelpContents);
    add(help, m, AboutUs);
    add(help, m, VisitWebsite);

    m_tableMenu = new QMenu(TableTexts::ContextMenuName, window);
    m_tableMenu->setObjectName(TableTexts::ContextMenuName);
    add(m_tableMenu, TablePrefix, SetUpRig);
    add(m_tableMenu, TablePrefix, RestartMining);
    m_tableMenu->addSeparator();
    add(m_tableMenu, TablePrefix, SelectAll);
    add(m_tableMenu, TablePrefix, SelectNone);
    add(m_tableMenu, TablePrefix, InvertSelection);
    m_tableMenu->addSeparator();
    add(m_tableMenu, TablePrefix, DeleteTicked);

    m_trayMenu = new QMenu(TrayMenu, window);
    m_trayMenu->setObjectName(TrayMenu);
    add(m_trayMenu, TrayPrefix, ProfitCalculator);
    add(m_trayMenu, TrayPrefix, PriceYield);
    add(m_trayMenu, TrayPrefix, ProfitComparison);
    m_trayMenu->addSeparator();
    add(m_trayMenu, TrayPrefix, AlarmParameters);
    add(m_trayMenu, TrayPrefix, WeChatAlarm);
    m_trayMenu->addSeparator();
    add(m_trayMenu, TrayPrefix, HelpContents);
    add(m_trayMenu, TrayPrefix, AboutUs);
    add(m_trayMenu, TrayPrefix, VisitWebsite);
}

QAction* MainMenus::action(const QString& objectName) const
{
    return m_actions.value(objectName);
}

QMenu* MainMenus::addMenu(QMenuBar* bar, const QString& title)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(MenuBarPrefix + title);
    return menu;
}

QAction* MainMenus::add(QMenu* menu, const QString& prefix, const QString& text, const QString& shortcut)
{
    // Disabled until the part that owns the command connects it.
    auto* action = new QAction(text, m_window);
    action->setObjectName(prefix + text);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    action->setEnabled(false);
    menu->addAction(action);
    m_actions.insert(action->objectName(), action);
    return action;
}
