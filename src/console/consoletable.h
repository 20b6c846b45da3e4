#pragma once

#include "riglink/rigrecord.h"

#include <QObject>

class FarmTotals;
class MainWindow;
class MonitorService;
class RigTableModel;
class RigTableView;
class RigTooltipFilter;
class SearchWindow;
class StatusPanels;
struct ConsoleContext;

// The rig table's part of the main window, set up in one go: the model over
// the service's registry in 超级列表框_信息, the rig tooltip, the status bar
// panels with the farm totals, the tray's running summary, the search window
// and the selection commands of the menus 批量表格 and 右键表格菜单.
// A child of the window; construct it once after the window.
class ConsoleTable final : public QObject {
    Q_OBJECT
public:
    ConsoleTable(MainWindow& window, const ConsoleContext& context);

    RigTableModel& model() const { return *m_model; }
    FarmTotals& totals() const { return *m_totals; }
    RigTableView& tableView() const { return *m_view; }
    StatusPanels& statusPanels() const { return *m_panels; }
    SearchWindow& searchWindow() const { return *m_search; }
    RigTooltipFilter& tooltip() const { return *m_tooltip; }

signals:
    // A double-click on a rig's row: the command windows act on this rig.
    void rigActivated(RigKey key);

private:
    void connectAction(const QString& objectName, void (ConsoleTable::*slot)());
    void showSummary();
    void tickAll();
    void untickAll();
    void invertTicks();
    void deleteTicked();
    void openSearch();
    void findNext();

    MainWindow& m_window;
    MonitorService& m_service;
    RigTableModel* m_model;
    FarmTotals* m_totals;
    RigTableView* m_view;
    RigTooltipFilter* m_tooltip;
    StatusPanels* m_panels;
    SearchWindow* m_search;
};
