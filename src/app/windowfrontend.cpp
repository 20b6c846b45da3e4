#include "app/windowfrontend.h"

#include "alarms/alarmsettings.h"
#include "alarms/alarmsettingswindow.h"
#include "alarms/alarmsound.h"
#include "alarms/bindingwindow.h"
#include "alarms/popupandsound.h"
#include "app/demorigs.h"
#include "app/monitorcore.h"
#include "app/servicewiring.h"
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
#include "help/aboutwindow.h"
#include "help/helpshortcut.h"
#include "help/helpwindow.h"
#include "help/noticeboard.h"
#include "lock/enterpasswordwindow.h"
#include "lock/restorepassword.h"
#include "lock/setpasswordwindow.h"
#include "profit/calculatorwindow.h"
#include "profit/comparisonwindow.h"
#include "profit/priceyieldwindow.h"
#include "rigconfig/rigsettingswindow.h"
#include "riglink/commandbatch.h"
#include "riglink/commandtexts.h"
#include "update/updatewindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

// A command that stands in the menu bar and in the tray menu under one name.
void bindMenuAndTray(MainWindow& window, const QString& item, const std::function<void()>& open)
{
    for (const QString& prefix : {MenuTexts::MenuBarPrefix, MenuTexts::TrayPrefix}) {
        if (QAction* action = window.action(prefix + item)) {
            action->setEnabled(true);
            QObject::connect(action, &QAction::triggered, &window, open);
        }
    }
}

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

// 矿机设置 and 设置矿机 open the settings window for the ticked rigs; a
// double-click on a row opens it for that rig.
void wireRigSettings(MainWindow& window, ConsoleTable& table, const RigSettingsContext& context)
{
    const auto openTicked = [&window, &table, context] {
        const QList<RigKey> ticked = table.model().tickedKeys();
        if (ticked.isEmpty())
            context.prompter.warn(MenuTexts::RigSettings, CommandTexts::NothingTicked);
        else
            RigSettingsWindow::open(&window, context, ticked);
    };
    for (const QString& name :
         {MenuTexts::MenuBarPrefix + MenuTexts::RigSettings, MenuTexts::TablePrefix + MenuTexts::SetUpRig}) {
        if (QAction* action = window.action(name)) {
            action->setEnabled(true);
            QObject::connect(action, &QAction::triggered, &window, openTicked);
        }
    }
    QObject::connect(&table, &ConsoleTable::rigActivated, &window,
                     [&window, context](RigKey key) { RigSettingsWindow::open(&window, context, {key}); });
}

// The alarms show popups and play their sound through the window; 告警参数 in
// the menu bar and the tray menu opens their settings.
void wireAlarmSettings(MainWindow& window, Settings& settings, Prompter& prompter, AlarmSound& sound,
                       const QString& defaultSound)
{
    bindMenuAndTray(window, MenuTexts::AlarmParameters,
                    [&window, &settings, &prompter, &sound, defaultSound] {
                        AlarmSettingsWindow::open(&window, settings, prompter, sound, defaultSound);
                    });
}

// 微信告警 in the menu bar and the tray menu: the binding window, or the
// message about the binding this PC has already.
void wirePhoneBinding(MainWindow& window, const BindingContext& context)
{
    bindMenuAndTray(window, MenuTexts::WeChatAlarm,
                    [&window, context] { BindingWindow::open(&window, context); });
}

// 更新程序 (menu 批量更新) opens the batch update for the ticked rigs.
void wireBatchUpdate(MainWindow& window, ConsoleTable& table, const UpdateContext& context)
{
    if (QAction* action = window.action(MenuTexts::MenuBarPrefix + MenuTexts::UpdateProgram)) {
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window, [&window, &table, context] {
            UpdateWindow::open(&window, context, table.model().tickedKeys());
        });
    }
}

// 使用说明 and 关于我们 (menu 帮助 and the tray menu). F1 in the main window
// opens the manual as 使用说明 does; in another window, at that window's page.
void wireHelp(MainWindow& window, Settings& settings, HelpShortcut& f1)
{
    bindMenuAndTray(window, MenuTexts::HelpContents,
                    [&window, &settings] { HelpWindow::open(&window, settings); });
    bindMenuAndTray(window, MenuTexts::AboutUs,
                    [&window, &settings] { AboutWindow::open(&window, settings); });
    f1.setTopic(RigSettingsWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_28.htm"));
    f1.setTopic(AlarmSettingsWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_29.htm"));
    f1.setTopic(BindingWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_30.htm"));
    f1.setTopic(UpdateWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_31.htm"));
    f1.setTopic(SetPasswordWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_27.htm"));
    f1.setTopic(CalculatorWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_9.htm"));
    f1.setTopic(PriceYieldWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_9.htm"));
    f1.setTopic(ComparisonWindow::staticMetaObject.className(), QStringLiteral("帮助/outline_9.htm"));
}

// The current releases take the slogan's place in the status bar, in turn; a
// double-click copies the download address of the one shown.
void wireReleaseNotices(ReleaseCheck& releases, NoticeBoard& board, StatusPanels& panels)
{
    QObject::connect(&releases, &ReleaseCheck::announced, &board, &NoticeBoard::show);
    QObject::connect(&board, &NoticeBoard::textChanged, &panels, &StatusPanels::showNotice);
    QObject::connect(&panels, &StatusPanels::doubleClicked, &board, &NoticeBoard::copyAddress);
}

// The way back from the tray asks for the restore password; 设置密码 changes it.
void wireRestorePassword(MainWindow& window, RestorePassword& password, Prompter& prompter)
{
    window.setRestoreGate([&window, &password, &prompter](std::function<void()> restore) {
        EnterPasswordWindow::ask(&window, password, prompter, std::move(restore));
    });
    if (QAction* action = window.action(MenuTexts::MenuBarPrefix + MenuTexts::SetPassword)) {
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window, [&window, &password, &prompter] {
            SetPasswordWindow::open(&window, password, prompter);
        });
    }
}

// The three profit tools of the menu 工具 and the tray menu.
void wireProfitTools(MainWindow& window, const ProfitContext& context)
{
    bindMenuAndTray(window, MenuTexts::ProfitCalculator,
                    [&window, context] { CalculatorWindow::open(&window, context); });
    bindMenuAndTray(window, MenuTexts::PriceYield,
                    [&window, context] { PriceYieldWindow::open(&window, context); });
    bindMenuAndTray(window, MenuTexts::ProfitComparison,
                    [&window, context] { ComparisonWindow::open(&window, context); });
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
    wireRigCommands(window, table, batch);
    wireRigSettings(window, table, {core.service, batch, core.runLog, prompter, core.settings});
    AlarmSound sound(core.runLog);
    PopupAndSound alarmChannel(core.settings, sound);
    const QString defaultSound = AlarmSettings::defaultSoundFileOf(core.settings);
    PopupAndSound::writeDefaultSound(defaultSound, core.runLog);
    // In the tray or minimised, the operator is away: the taskbar rule lets alarms through.
    core.startAlarms(&alarmChannel, [&window] { return window.isMinimized() || !window.isVisible(); });
    wireAlarmSettings(window, core.settings, prompter, sound, defaultSound);
    // What the association found tells an existing binding; a new binding is associated at once.
    const BindingContext binding{core.settings,
                                 core.web,
                                 prompter,
                                 core.runLog,
                                 core.machineId,
                                 [&core] { return core.push->binding(); },
                                 [&core] {
                                     core.push->associate();
                                 }};
    wirePhoneBinding(window, binding);
    wireBatchUpdate(window, table,
                    {core.service.registry(), core.service.link(), core.io, core.runLog, prompter,
                     options.updatePort, options.dataDir});
    HelpShortcut f1(&window, core.settings);
    wireHelp(window, core.settings, f1);
    NoticeBoard notices(prompter);
    wireReleaseNotices(core.releases, notices, table.statusPanels());
    RestorePassword password(core.settings);
    wireRestorePassword(window, password, prompter);
    wireProfitTools(
        window, {core.settings, core.web, core.service.registry(), core.runLog, prompter, options.dataDir});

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
