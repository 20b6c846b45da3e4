#pragma once

#include "app/openwindows.h"
#include "console/windowcommand.h"
#include "profit/profitcontext.h"
#include "push/bindingflow.h"
#include "rigconfig/rigsettingswindow.h"
#include "update/updatebatch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class AlarmSound;
class Clock;
class HistoryStore;
class ConsoleTable;
class MainWindow;
class Prompter;
class RestorePassword;
class Settings;

// One window the menus open: where its item stands, how the window is made,
// and the manual's page for it (F1 in the window).
struct WindowEntry {
    QString menu;     // the menu of the bar (MenuTexts::Menu…)
    QString text;     // the item, in the bar and, when inTray, in the tray menu
    QString shortcut; // QKeySequence::PortableText, or empty
    bool inTray = false;
    // One window at a time: choosing the item again brings it to the front.
    bool once = true;
    QString helpPage; // "帮助/outline_9.htm"
    // Makes and shows the window; nullptr when it told the operator why not.
    std::function<QWidget*()> make;
    // Run on the window each time the item is chosen, new or brought forward.
    std::function<void(QWidget*)> present;
};

// What the windows work with; the front end owns every object.
struct WindowServices {
    MainWindow& main; // owner of every window
    ConsoleTable& table;
    Settings& settings;
    Prompter& prompter;
    RigSettingsContext rigSettings;
    AlarmSound& sound;
    QString defaultSound;
    BindingContext binding;
    UpdateContext update;
    RestorePassword& password;
    ProfitContext profit;
    const Clock& clock;
    // The history the 历史曲线 window reads; nullptr while none is open.
    HistoryStore* history = nullptr;
};

// Every window of the menu bar and the tray menu, in the order of their
// menus (the tray menu shows its items grouped in this order).
QList<WindowEntry> windowEntries(const WindowServices& services);

// The table at work: the menu items it hands to the main window, the
// windows it opens (those open once kept in OpenWindows) and F1's pages.
class WindowTable final : public QObject {
    Q_OBJECT
public:
    explicit WindowTable(QList<WindowEntry> entries, QObject* parent = nullptr);

    const QList<WindowEntry>& entries() const { return m_entries; }
    // One item per entry, each opening its entry's window.
    QList<WindowCommand> commands();

    // The entry's window (brought forward if it is open once and open); make
    // replaces the entry's own for this call (a rig chosen by double-click).
    // nullptr for an unknown entry or a window that was not made.
    QWidget* open(const QString& text, const std::function<QWidget*()>& make = {});
    // The manual's page for a window the table made; empty for any other.
    QString helpPageOf(const QWidget* window) const;
    // F1: the help window at the page of `window` (the first page when it has none).
    void showHelp(const QWidget* window);

    OpenWindows& openWindows() { return m_open; }

private:
    const WindowEntry* entry(const QString& text) const;

    QList<WindowEntry> m_entries;
    OpenWindows m_open;
};
