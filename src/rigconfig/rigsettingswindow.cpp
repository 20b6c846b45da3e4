/*
 * Runs the window in which the chosen rigs' settings are loaded, edited and sent. The constructor
 * builds the model first, because the loader and the grid both work on it, and open() starts the
 * loader only once the window is shown. The loader's signals drive the two status bar labels,
 * while edits from the grid, the advanced command dialog and the fill windows all end in the
 * model. Menu actions hand that model, or its rig keys, to the shared command batch or to helper
 * windows. Replies can arrive after the window has closed, so late callbacks hold guarded
 * pointers.
 */
#include "rigconfig/rigsettingswindow.h"

#include "base/prompter.h"
#include "base/runlog.h"
#include "rigconfig/coinswitchwindow.h"
#include "rigconfig/configloader.h"
#include "rigconfig/configsend.h"
#include "rigconfig/configtexts.h"
#include "rigconfig/fillwindows.h"
#include "rigconfig/rigsettingsmodel.h"
#include "rigconfig/seniorcheck.h"
#include "rigconfig/seniorinput.h"
#include "rigconfig/settingsdelegate.h"
#include "riglink/commandbatch.h"
#include "riglink/commandtexts.h"
#include "riglink/monitorservice.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>

namespace {

constexpr QSize InitialSize(1700, 449);
// Column widths in pixels, in column order.
constexpr int ColumnWidths[] = {100, 280, 50, 120, 150, 110, 160, 110, 90,
                                90,  160, 50, 220, 120, 70,  220, 40,  300};
// Stops the build when a column is added without a width, since the constructor reads one width
// per column. Only the number is checked: after reordering the enum, move the widths by hand.
// Senior, for example, is index 15 and takes the 220 found there.
static_assert(std::size(ColumnWidths) == std::size_t(SettingsColumn::Count));

} // namespace

RigSettingsWindow* RigSettingsWindow::open(QWidget* parent, const RigSettingsContext& context,
                                           const QList<RigKey>& rigs)
{
    // Has to live on the heap, as WA_DeleteOnClose deletes it; a pointer kept by the caller
    // dangles once the window is closed.
    auto* window = new RigSettingsWindow(parent, context, rigs);
    window->show();
    // The constructor has connected the loader's signals by now, so even one emitted from inside
    // load() reaches the status bar.
    window->m_loader->load();
    return window;
}

RigSettingsWindow::RigSettingsWindow(QWidget* parent, const RigSettingsContext& context,
                                     const QList<RigKey>& rigs)
    : QMainWindow(parent, Qt::Window), m_context(context), m_prompter(context.prompter.over(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ConfigTexts::WindowTitle);
    resize(InitialSize);

    RigRegistry& registry = context.service.registry();
    m_model = new RigSettingsModel(this);
    QList<const RigRecord*> records;
    for (RigKey key : rigs)
        records.append(registry.find(key));
    m_model->setRigs(records);

    LinkServer& link = context.service.link();
    // Capturing link by reference binds to the LinkServer itself, not to the local name, so the
    // lambda stays valid after the constructor returns, for as long as the service keeps its link.
    m_loader = new ConfigLoader(
        registry, *m_model, [&link](ConnectionId c, const QByteArray& bytes) { return link.send(c, bytes); },
        context.runLog, this);
    connect(m_loader, &ConfigLoader::started, this, &RigSettingsWindow::showLoading);
    connect(m_loader, &ConfigLoader::rigDone, this,
            [this](RigKey, bool answered, int done, int total) { showRigDone(answered, done, total); });
    connect(m_loader, &ConfigLoader::finished, this, &RigSettingsWindow::showLoaded);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("高级表格_矿机设置"));
    m_grid->setModel(m_model);
    auto* delegate = new SettingsDelegate(m_grid);
    m_grid->setItemDelegate(delegate);
    connect(delegate, &SettingsDelegate::seniorEditRequested, this, &RigSettingsWindow::editSenior);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setWordWrap(false);
    // Must follow setModel(): without a model the header has no sections, and the widths would be
    // ignored.
    for (int column = 0; column < int(SettingsColumn::Count); ++column)
        m_grid->setColumnWidth(column, ColumnWidths[column]);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, hence the mapping through
    // viewport(). The menu is created later, in buildMenus(), which works because the lambda reads
    // the member only when it runs.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_contextMenu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    setCentralWidget(m_grid);

    buildMenus();
    buildStatusBar();
}

void RigSettingsWindow::buildMenus()
{
    using namespace ConfigTexts;
    // Created before any menu is filled, because addAction() also appends to it. The separators
    // below repeat the menu bar's grouping in this one flat list.
    m_contextMenu = new QMenu(ContextMenu, this);
    m_contextMenu->setObjectName(ContextMenu);

    QMenu* start = menuBar()->addMenu(MenuStart);
    addAction(start, StartMining, &RigSettingsWindow::startMining);
    addAction(start, StopMining, &RigSettingsWindow::stopMining);
    m_contextMenu->addSeparator();

    QMenu* change = menuBar()->addMenu(MenuChange);
    addAction(change, FillWallet, &RigSettingsWindow::fillWallet);
    addAction(change, FillSenior, &RigSettingsWindow::fillSenior);
    addAction(change, FillPool, &RigSettingsWindow::fillPool);
    addAction(change, SwitchCoin, &RigSettingsWindow::switchCoin);
    addAction(change, SendSettings, &RigSettingsWindow::sendSettings);
    m_contextMenu->addSeparator();

    addAction(menuBar()->addMenu(MenuTray), Minimise, &RigSettingsWindow::toTray);
    m_contextMenu->addSeparator();

    QMenu* restart = menuBar()->addMenu(MenuRestart);
    addAction(restart, RestartMiner, &RigSettingsWindow::restartMiner);
    addAction(restart, RestartRig, &RigSettingsWindow::restartRig);
    m_contextMenu->addSeparator();

    addAction(menuBar()->addMenu(MenuReload), Reload, &RigSettingsWindow::reload);
}

// One action in the menu bar and the same in the context menu.
QAction* RigSettingsWindow::addAction(QMenu* menu, const QString& text, void (RigSettingsWindow::*slot)())
{
    QAction* action = menu->addAction(text);
    action->setObjectName(text);
    connect(action, &QAction::triggered, this, slot);
    // The same QAction sits in both menus, so a change to its text or enabled state shows in both;
    // the menu bar's menu owns it.
    m_contextMenu->addAction(action);
    return action;
}

void RigSettingsWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("状态条_设置"));
    m_progress = new QLabel(bar);
    m_progress->setObjectName(QStringLiteral("标签_进度"));
    m_count = new QLabel(bar);
    m_count->setObjectName(QStringLiteral("标签_完成"));
    bar->addWidget(m_progress, 1);
    bar->addPermanentWidget(m_count);
}

void RigSettingsWindow::showLoading(int /*total*/)
{
    m_progress->setText(ConfigTexts::Loading);
    m_count->clear();
}

void RigSettingsWindow::showRigDone(bool answered, int done, int total)
{
    using namespace ConfigTexts;
    m_progress->setText((answered ? RigLoaded : RigFailed) + Share +
                        QString::number(ConfigLoader::share(done, total)) + u'%');
    m_count->setText(DonePrefix + QString::number(done) + DoneSuffix);
}

void RigSettingsWindow::showLoaded(int total, int answered, int failed)
{
    using namespace ConfigTexts;
    m_progress->setText(AllLoaded + QString::number(total) + AllLoadedAnswered + QString::number(answered) +
                        AllLoadedFailed + QString::number(failed) + AllLoadedEnd);
    // Set only by reload(), so the load at opening leaves no outcome in the run log. Clearing it
    // here gives one outcome per finished reload, which replaces the count left by showRigDone().
    if (m_reloading) {
        m_reloading = false;
        const QString outcome =
            failed == 0 ? CommandTexts::GetConfigSummaryOk : CommandTexts::GetConfigSummaryFailed;
        m_count->setText(outcome);
        m_context.runLog.add(outcome);
    }
}

void RigSettingsWindow::editSenior(const QModelIndex& index)
{
    const SettingsRow& row = m_model->rows().at(index.row());
    SeniorFamily family;
    // A coin outside the three families, such as LTC, has no options to check against, so no
    // dialog opens.
    if (!Senior::familyOf(row.coin, row.card, &family))
        return;
    // The dialog stays open after this function returns, so the callback finds its row by key; the
    // row reference could be stale by then. It runs only for an entry that passed the check.
    const RigKey key = row.key;
    SeniorInput::edit(this, family, row.edited.senior, *m_prompter,
                      [model = QPointer(m_model), key](const QString& entry) {
                          if (model)
                              model->setCell(key, SettingsColumn::Senior, entry);
                      });
}

void RigSettingsWindow::runCommand(RigCommandKind command)
{
    // Takes keys() rather than loadedKeys(), so a rig whose configuration has not arrived gets the
    // command too.
    m_context.batch.run(command, m_model->keys());
}

void RigSettingsWindow::startMining()
{
    runCommand(RigCommandKind::StartMining);
}
void RigSettingsWindow::stopMining()
{
    runCommand(RigCommandKind::StopMining);
}
void RigSettingsWindow::toTray()
{
    runCommand(RigCommandKind::ToTray);
}
void RigSettingsWindow::restartMiner()
{
    runCommand(RigCommandKind::RestartMiner);
}
void RigSettingsWindow::restartRig()
{
    runCommand(RigCommandKind::RestartRig);
}

void RigSettingsWindow::fillWallet()
{
    FillWindows::openWalletFill(this, *m_model, m_context.settings);
}

void RigSettingsWindow::fillSenior()
{
    FillWindows::openSeniorFill(this, *m_model, m_context.settings, *m_prompter);
}

void RigSettingsWindow::fillPool()
{
    FillWindows::openPoolFill(this, *m_model, *m_prompter);
}

void RigSettingsWindow::switchCoin()
{
    CoinSwitchWindow::open(this, m_model->keys(), m_context.batch, *m_prompter);
}

void RigSettingsWindow::sendSettings()
{
    // The result may come after the window is gone, so the callback captures only a guarded
    // pointer to the label, never the window.
    ConfigSend::run(*m_model, m_context.batch, *m_prompter,
                    [label = QPointer(m_count)](const BatchResult& result) {
                        if (label)
                            label->setText(result.succeeded() ? CommandTexts::SendConfigSummaryOk
                                                              : CommandTexts::SendConfigSummaryFailed);
                    });
}

void RigSettingsWindow::reload()
{
    // Set before load(), so that a finish reported from inside that call is still treated as a
    // reload.
    m_reloading = true;
    m_loader->load();
}

// A double-click on the title bar: where the system hands it to the window
// it comes as a non-client double-click; where the window manager takes it
// and maximises instead, the maximised state is turned into full screen.
bool RigSettingsWindow::event(QEvent* event)
{
    if (event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
        toggleFullScreen();
        return true;
    }
    return QMainWindow::event(event);
}

void RigSettingsWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Any maximising ends in full screen, whether by title bar or button. The call is queued so
    // that this state change completes before the next begins, and the full screen test keeps the
    // window from requesting it again when both flags are set.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) &&
        !(windowState() & Qt::WindowFullScreen))
        QMetaObject::invokeMethod(this, &RigSettingsWindow::showFullScreen, Qt::QueuedConnection);
}

// Full screen has no title bar to double-click: Esc or F11 bring the window back.
void RigSettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc counts only in full screen and otherwise goes to the base class. F11 in full screen is
    // also caught here, so the branch below only ever enters full screen.
    if (isFullScreen() && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11)) {
        showNormal();
        return;
    }
    if (event->key() == Qt::Key_F11) {
        toggleFullScreen();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void RigSettingsWindow::toggleFullScreen()
{
    // showNormal() clears the maximised state too; going back to a maximised window would make
    // changeEvent() return it to full screen at once.
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}
