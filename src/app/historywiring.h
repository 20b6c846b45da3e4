#pragma once

class Clock;
class ConsoleTable;
class HistoryStore;
class MainWindow;
class MonitorService;
class WindowTable;

// The history in the main window: 历史曲线 in the rig table's menu opens the
// window (through the table of windows) at the selected rig's history, the
// farm's when no row is selected; the rig tooltip shows the rig's hashrate
// of the last 24 hours. Without a store the item says why and the tooltip
// stays as it was.
void wireHistoryViews(MainWindow& window, ConsoleTable& table, WindowTable& windows, MonitorService& service,
                      HistoryStore* store, const Clock& clock);
