/*
 * Holds the windows of the menus as a list of entries and turns a menu choice into a window.
 * windowEntries binds the makers to the services; commands gives the main window one callback per
 * entry, and that callback lands in open, which finds the entry by its item text, makes the window
 * or brings the shown one forward, and then runs present. open also writes the help page onto a
 * new window, where showHelp reads it back for F1.
 */
#include "app/windowtable.h"

#include "alarms/alarmsettingswindow.h"
#include "base/prompter.h"
#include "console/consoletable.h"
#include "console/mainwindow.h"
#include "console/menutexts.h"
#include "console/rigtablemodel.h"
#include "help/aboutwindow.h"
#include "help/helpcontents.h"
#include "help/helpwindow.h"
#include "history/historywindow.h"
#include "history/historywindowtexts.h"
#include "lock/setpasswordwindow.h"
#include "profit/calculatorwindow.h"
#include "profit/comparisonwindow.h"
#include "profit/priceyieldwindow.h"
#include "push/bindingwindow.h"
#include "riglink/commandtexts.h"
#include "update/updatewindow.h"

#include <QVariant>

namespace {

// The page a window made by the table goes with; it dies with the window.
constexpr char HelpPageProperty[] = "rigmonHelpPage";

const QString ProfitPage = QStringLiteral("帮助/outline_9.htm");

} // namespace

// The makers outlive s, which runWindow passes as a temporary, so they capture what s refers to
// and never s itself: the contexts, the sound path and the store pointer are copied, the other
// services held by reference. Those objects must outlive the table.
QList<WindowEntry> windowEntries(const WindowServices& s)
{
    const QString firstPage = HelpContents::manual().firstTopic();
    namespace M = MenuTexts;
    QWidget* main = &s.main;
    // The menus lay their items out in this order; the tray groups its own by
    // menu in this order too: the profit tools, the alarms, the help.
    return {
        {M::MenuMonitor, M::SetPassword, QStringLiteral("Ctrl+F4"), false, true,
         QStringLiteral("帮助/outline_27.htm"),
         [main, &password = s.password, &prompter = s.prompter] {
             return SetPasswordWindow::open(main, password, prompter);
         },
         // Chosen again: the cursor goes back to the current password.
         [](QWidget* window) {
             // The cast is unchecked: any maker used for this item must return a
             // SetPasswordWindow.
             static_cast<SetPasswordWindow*>(window)->present();
         }},
        // One window per choice: each acts on the rigs ticked at that moment.
        {M::MenuRigs,
         M::RigSettings,
         QStringLiteral("Shift+F1"),
         false,
         false,
         QStringLiteral("帮助/outline_28.htm"),
         [main, &table = s.table, context = s.rigSettings]() -> QWidget* {
             const QList<RigKey> ticked = table.model().tickedKeys();
             if (ticked.isEmpty()) {
                 context.prompter.warn(M::RigSettings, CommandTexts::NothingTicked);
                 return nullptr;
             }
             return RigSettingsWindow::open(main, context, ticked);
         },
         {}},
        {M::MenuUpdate,
         M::UpdateProgram,
         {},
         false,
         true,
         QStringLiteral("帮助/outline_31.htm"),
         [main, &table = s.table, context = s.update] {
             // Runs only when no update window is shown, so ticks changed while one is open are
             // not read by choosing the item again.
             return UpdateWindow::open(main, context, table.model().tickedKeys());
         },
         {}},
        {M::MenuTools,
         M::ProfitCalculator,
         {},
         true,
         true,
         ProfitPage,
         [main, context = s.profit] { return CalculatorWindow::open(main, context); },
         {}},
        {M::MenuTools,
         M::PriceYield,
         {},
         true,
         true,
         ProfitPage,
         [main, context = s.profit] { return PriceYieldWindow::open(main, context); },
         {}},
        {M::MenuTools,
         M::ProfitComparison,
         {},
         true,
         true,
         ProfitPage,
         [main, context = s.profit] { return ComparisonWindow::open(main, context); },
         {}},
        {M::MenuTools,
         M::HistoryCurves,
         QStringLiteral("Ctrl+H"),
         true,
         true,
         QStringLiteral("帮助/outline_38.htm"),
         [main, store = s.history, &prompter = s.prompter, &clock = s.clock]() -> QWidget* {
             // The pointer was copied when the table was built; a store that comes later is not
             // seen here.
             if (!store) {
                 prompter.warn(HistoryWindowTexts::WindowTitle, HistoryWindowTexts::NoStore);
                 return nullptr;
             }
             return HistoryWindow::open(main, {*store, prompter, clock});
         },
         {}},
        {M::MenuAlarms,
         M::AlarmParameters,
         {},
         true,
         true,
         QStringLiteral("帮助/outline_29.htm"),
         [main, &settings = s.settings, &prompter = s.prompter, &sound = s.sound, file = s.defaultSound] {
             return AlarmSettingsWindow::open(main, settings, prompter, sound, file);
         },
         {}},
        // A message instead of a window when this PC is bound already.
        {M::MenuAlarms,
         M::WeChatAlarm,
         {},
         true,
         true,
         QStringLiteral("帮助/outline_30.htm"),
         [main, context = s.binding] { return BindingWindow::open(main, context); },
         {}},
        // 使用说明 opens the manual at its first page, also when it is open.
        {M::MenuHelp,
         MenuTexts::HelpContents,
         {},
         true,
         true,
         firstPage,
         [main, &settings = s.settings] { return HelpWindow::open(main, settings); },
         [firstPage](QWidget* window) {
             if (auto* help = qobject_cast<HelpWindow*>(window))
                 help->showTopic(firstPage);
         }},
        {M::MenuHelp,
         M::AboutUs,
         {},
         true,
         true,
         firstPage,
         [main, &settings = s.settings] { return AboutWindow::open(main, settings); },
         {}},
    };
}

WindowTable::WindowTable(QList<WindowEntry> entries, QObject* parent)
    : QObject(parent), m_entries(std::move(entries))
{}

QList<WindowCommand> WindowTable::commands()
{
    QList<WindowCommand> out;
    // The callback keeps the text, not the entry, and looks it up when the item is chosen. It must
    // not be called after the table is gone.
    for (const WindowEntry& e : std::as_const(m_entries))
        out.append({e.menu, e.text, e.shortcut, e.inTray, [this, text = e.text] {
                        open(text);
                    }});
    return out;
}

// The first match wins, so item texts must be unique across the menus; OpenWindows uses the same
// text as its key. The pointer stays valid while m_entries is unchanged.
const WindowEntry* WindowTable::entry(const QString& text) const
{
    for (const WindowEntry& e : m_entries) {
        if (e.text == text)
            return &e;
    }
    return nullptr;
}

QWidget* WindowTable::open(const QString& text, const std::function<QWidget*()>& make)
{
    const WindowEntry* e = entry(text);
    if (!e)
        return nullptr;
    const std::function<QWidget*()>& maker = make ? make : e->make;
    const QString page = e->helpPage;
    // Only a window made now gets its page; one brought forward still carries the property from
    // its making.
    const auto made = [&maker, &page]() -> QWidget* {
        QWidget* window = maker ? maker() : nullptr;
        if (window)
            window->setProperty(HelpPageProperty, page);
        return window;
    };
    // For a once entry that is already shown, made is not called and a make from the caller has no
    // effect. Otherwise, as for M::RigSettings, each call makes another window.
    QWidget* window = e->once ? m_open.open(text, made) : made();
    if (window && e->present)
        e->present(window);
    return window;
}

// Reads the property of this very widget, not of its parents; where it was not set, the invalid
// QVariant gives an empty string.
QString WindowTable::helpPageOf(const QWidget* window) const
{
    return window ? window->property(HelpPageProperty).toString() : QString();
}

void WindowTable::showHelp(const QWidget* window)
{
    const QString page = helpPageOf(window);
    // open comes first because the help entry's present jumps to the first page each time;
    // showTopic must follow to win. F1 in the alarm parameters window thus passes the first page
    // and ends at 帮助/outline_29.htm.
    auto* help = qobject_cast<HelpWindow*>(open(MenuTexts::HelpContents));
    if (help && !page.isEmpty())
        help->showTopic(page);
}
