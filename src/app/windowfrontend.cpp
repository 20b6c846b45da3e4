#include "app/windowfrontend.h"

#include "alarms/alarmsettings.h"
#include "alarms/alarmsound.h"
#include "alarms/popupandsound.h"
#include "app/demorigs.h"
#include "app/historywiring.h"
#include "app/monitorcore.h"
#include "app/servicewiring.h"
#include "app/windowtable.h"
#include "base/atomicfile.h"
#include "base/programfiles.h"
#include "base/programfolder.h"
#include "console/alreadyrunning.h"
#include "console/autostart.h"
#include "console/commandline.h"
#include "console/consolecontext.h"
#include "console/consoletable.h"
#include "console/mainwindow.h"
#include "console/menutexts.h"
#include "console/qttranslations.h"
#include "console/rigtablemodel.h"
#include "console/singleinstance.h"
#include "console/statuspanels.h"
#include "console/widgetprompter.h"
#include "help/helpshortcut.h"
#include "help/noticeboard.h"
#include "lock/enterpasswordwindow.h"
#include "lock/restorepassword.h"
#include "rigconfig/rigsettingswindow.h"
#include "riglink/commandbatch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

// The rig commands of the menu 矿机操作 and the table's context menu act on
// the ticked rows.
void wireRigCommands(MainWindow& window, ConsoleTable& table, CommandBatch& batch)
{
    const auto bind = [&](const QString& objectName, RigCommandKind command) {
        QAction* action = window.action(objectName);
        if (!action)
            return;
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window,
                         [&batch, &table, command] { batch.run(command, table.model().tickedKeys()); });
    };
    const QString menu = MenuTexts::MenuBarPrefix;
    bind(menu + MenuTexts::RigTray, RigCommandKind::ToTray);
    bind(menu + MenuTexts::StartMining, RigCommandKind::StartMining);
    bind(menu + MenuTexts::StopMining, RigCommandKind::StopMining);
    bind(menu + MenuTexts::RestartMining, RigCommandKind::RestartMiner);
    bind(MenuTexts::TablePrefix + MenuTexts::RestartMining, RigCommandKind::RestartMiner);
}

// 设置矿机 in the table's menu opens the settings window for the ticked rigs
// as 矿机设置 does; a double-click on a row opens it for that rig.
void wireRigSettings(MainWindow& window, ConsoleTable& table, WindowTable& windows,
                     const RigSettingsContext& context)
{
    if (QAction* action = window.action(MenuTexts::TablePrefix + MenuTexts::SetUpRig)) {
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window,
                         [&windows] { windows.open(MenuTexts::RigSettings); });
    }
    QObject::connect(&table, &ConsoleTable::rigActivated, &window, [&window, &windows, context](RigKey key) {
        windows.open(MenuTexts::RigSettings,
                     [&window, context, key] { return RigSettingsWindow::open(&window, context, {key}); });
    });
}

// The current releases take the slogan's place in the status bar, in turn; a
// double-click copies the download address of the one shown.
void wireReleaseNotices(ReleaseCheck& releases, NoticeBoard& board, StatusPanels& panels)
{
    QObject::connect(&releases, &ReleaseCheck::announced, &board, &NoticeBoard::show);
    QObject::connect(&board, &NoticeBoard::textChanged, &panels, &StatusPanels::showNotice);
    QObject::connect(&panels, &StatusPanels::doubleClicked, &board, &NoticeBoard::copyAddress);
}

// The way back from the tray asks for the restore password.
void wireRestorePassword(MainWindow& window, RestorePassword& password, Prompter& prompter)
{
    window.setRestoreGate([&window, &password, &prompter](std::function<void()> restore) {
        EnterPasswordWindow::ask(&window, password, prompter, std::move(restore));
    });
}

} // namespace

int runWindow(const CommandLineOptions& options, SingleInstance& instance)
{
    // The window hides in the tray, and closing a lone dialog then must not end
    // the program: only 退出监控 and the close box do.
    QApplication::setQuitOnLastWindowClosed(false);
    loadQtChineseTexts();
    WidgetPrompter prompter;
    MonitorCore core(options, prompter);
    Autostart autostart;
    AtomicFile::removeStaleCopies(autostart.entryPath());
    QStringList programArgs;
    if (options.dataDir != ProgramFolder::defaultDataFolder())
        programArgs << QStringLiteral("--data-dir") << options.dataDir;
    const ConsoleContext context{core.settings, core.runLog, prompter,
                                 core.service,  autostart,   QCoreApplication::applicationFilePath(),
                                 programArgs};

    MainWindow window(context);
    prompter.setParentWindow(&window);
    ConsoleTable table(window, context);
    CommandBatch batch(core.service.registry(), core.service.link(), core.runLog, prompter);
    batch.setObserver([&core](const CommandWords& words, const BatchResult& result) {
        core.recorder->commandRan(words, result);
    });
    wireRigCommands(window, table, batch);
    AlarmSound sound(core.runLog);
    PopupAndSound alarmChannel(core.settings, sound);
    const QString defaultSound = AlarmSettings::defaultSoundFileOf(core.settings);
    PopupAndSound::writeDefaultSound(defaultSound, core.runLog);
    // In the tray or minimised, the operator is away: the taskbar rule lets alarms through.
    core.startAlarms(&alarmChannel, [&window] { return window.isMinimized() || !window.isVisible(); });
    RestorePassword password(core.settings);
    wireRestorePassword(window, password, prompter);

    // Every window of the menus and the tray menu. What the association found
    // tells an existing phone binding; a new binding is associated at once.
    const RigSettingsContext rigSettings{core.service, batch, core.runLog, prompter, core.settings};
    // The history the window and the tooltip read: the core's store.
    HistoryStore* historyStore = core.history.get();
    WindowTable windows(windowEntries({
        window,
        table,
        core.settings,
        prompter,
        rigSettings,
        sound,
        defaultSound,
        {core.settings, core.web, prompter, core.runLog, core.machineId,
         [&core] { return core.push->binding(); },
         [&core] {
             core.push->associate();
         }},
        {core.service.registry(), core.service.link(), core.io, core.runLog, prompter, options.updatePort,
         options.dataDir,
         [&core](RigKey rig, const QString& text) {
             core.recorder->updateEvent(rig, text);
         }},
        password,
        {core.settings, core.web, core.service.registry(), core.runLog, prompter, options.dataDir},
        core.clock,
        historyStore,
    }));
    window.addWindows(windows.commands());
    wireRigSettings(window, table, windows, rigSettings);
    wireHistoryViews(window, table, windows, core.service, historyStore, core.clock);
    // F1 in any window opens the manual at that window's page.
    HelpShortcut f1([&windows](const QWidget* shown) { windows.showHelp(shown); });
    NoticeBoard notices(prompter);
    wireReleaseNotices(core.releases, notices, table.statusPanels());

    DemoRigs demo(options.demoRigs, QDir(options.dataDir).filePath(ProgramFiles::DemoUpdates));
    wireDemoRigs(core.service, demo, options.linkPort);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window] { window.bringToFront(); });
    QObject::connect(&window, &MainWindow::exitConfirmed, qApp, &QCoreApplication::quit);

    window.show();
    if (options.start)
        QTimer::singleShot(0, &core.service, [&core] { core.service.start(); });
    return QApplication::exec();
}

int runSecondInstance(SingleInstance& instance)
{
    loadQtChineseTexts();
    QObject::connect(
        &instance, &SingleInstance::notifyFinished, qApp, [] { QCoreApplication::exit(3); },
        Qt::QueuedConnection);
    showAlreadyRunning(instance);
    return QApplication::exec();
}
