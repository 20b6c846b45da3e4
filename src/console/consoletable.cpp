/*
 * Builds the objects around the rig table over one registry and joins them by signals. The model
 * feeds the view, the tooltip and the search window; the totals feed the status panels and the
 * tray's tooltip. Menu commands are found by object name and end in small slots that hand the work
 * to the model or the search window, so this class holds no tick or search state of its own.
 */
#include "console/consoletable.h"

#include "base/productinfo.h"
#include "console/consolecontext.h"
#include "console/consoletexts.h"
#include "console/desktopintegration.h"
#include "console/mainwindow.h"
#include "console/menutexts.h"
#include "console/rigtablemodel.h"
#include "console/rigtableview.h"
#include "console/rigtooltipfilter.h"
#include "console/searchwindow.h"
#include "console/statuspanels.h"
#include "console/statustotals.h"
#include "console/tabletexts.h"
#include "riglink/monitorservice.h"

#include <QAction>
#include <QStatusBar>

ConsoleTable::ConsoleTable(MainWindow& window, const ConsoleContext& context)
    : QObject(&window), m_window(window), m_service(context.service)
{
    RigRegistry& registry = context.service.registry();
    // The model and the totals must exist first, because the objects below receive them in their
    // constructors.
    m_model = new RigTableModel(registry, this);
    m_totals = new FarmTotals(registry, this);
    m_view = new RigTableView(window.rigTable(), m_model);
    m_tooltip = new RigTooltipFilter(window.rigTable(), m_model, window.tableTip());
    m_panels = new StatusPanels(window.statusBar(), *m_totals, ProductInfo::load(context.settings).chatGroup);
    m_search = new SearchWindow(*m_model, context.prompter, &window);
    m_search->setObjectName(TableTexts::SearchCaption);

    connect(m_view, &RigTableView::rigActivated, this, &ConsoleTable::rigActivated);
    // A search hit travels back to the view, which selects the row; the search window itself does
    // not know the view.
    connect(m_search, &SearchWindow::rowFound, m_view, &RigTableView::selectRow);
    connect(m_totals, &FarmTotals::changed, this, &ConsoleTable::showSummary);
    connect(&m_service, &MonitorService::runningChanged, this, &ConsoleTable::showSummary);
    // The signals report later changes only, so the first text is set by hand.
    showSummary();

    using namespace MenuTexts;
    // The menu bar and the context menu hold separate actions with the same text, told apart by
    // prefix, so each needs its own connection.
    for (const QString& prefix : {MenuBarPrefix, TablePrefix}) {
        connectAction(prefix + SelectAll, &ConsoleTable::tickAll);
        connectAction(prefix + SelectNone, &ConsoleTable::untickAll);
        connectAction(prefix + InvertSelection, &ConsoleTable::invertTicks);
    }
    connectAction(TablePrefix + DeleteTicked, &ConsoleTable::deleteTicked);
    connectAction(MenuBarPrefix + SearchRigs, &ConsoleTable::openSearch);
    connectAction(MenuBarPrefix + FindNext, &ConsoleTable::findNext);
    // Ctrl+N also works while the search window has the focus.
    if (QAction* next = window.action(MenuBarPrefix + FindNext))
        m_search->addAction(next);
}

void ConsoleTable::connectAction(const QString& objectName, void (ConsoleTable::*slot)())
{
    // A name the window has no action for is skipped, and the rest of the setup goes on.
    QAction* action = m_window.action(objectName);
    if (!action)
        return;
    connect(action, &QAction::triggered, this, slot);
    // MainMenus adds its commands disabled; enabling comes after connecting, so an item that can
    // be clicked has its slot.
    action->setEnabled(true);
}

void ConsoleTable::showSummary()
{
    // The summary says the service runs; while it does not, the tray shows
    // the program's name.
    const QString text = m_service.isRunning() ? StatusTotals::runningSummary(m_totals->onlineCount())
                                               : ConsoleTexts::WindowCaption;
    m_window.desktop().setToolTip(text);
}

void ConsoleTable::tickAll()
{
    m_model->tickAll();
}

void ConsoleTable::untickAll()
{
    m_model->untickAll();
}

void ConsoleTable::invertTicks()
{
    m_model->invertTicks();
}

void ConsoleTable::deleteTicked()
{
    m_model->deleteTickedOffline();
}

void ConsoleTable::openSearch()
{
    m_search->open();
}

void ConsoleTable::findNext()
{
    m_search->findNext();
}
