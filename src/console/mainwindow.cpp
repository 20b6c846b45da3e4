/*
 * Builds the main window and connects its controls to the monitor service, the settings and the
 * desktop. The constructor creates the strip and the table first, then the menus and the tray, and
 * wires them last, because the wiring looks actions up by name and uses the strip's controls.
 * Commands go from a click to the service, and the running state comes back through runningChanged
 * to showRunning. The options work in a similar way: a click writes the value, and the box is then
 * set from what is really in force.
 */
#include "console/mainwindow.h"

#include "base/productinfo.h"
#include "base/prompter.h"
#include "base/runlog.h"
#include "console/autostart.h"
#include "console/consolesettings.h"
#include "console/consoletexts.h"
#include "console/desktopintegration.h"
#include "console/mainmenus.h"
#include "console/menutexts.h"
#include "console/netaddresses.h"
#include "console/programicon.h"
#include "console/runlogview.h"
#include "console/tabletexts.h"
#include "console/topstrip.h"
#include "riglink/monitorservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

using namespace MenuTexts;

MainWindow::MainWindow(const ConsoleContext& context, QWidget* parent) : QMainWindow(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(ConsoleTexts::WindowCaption);
    setWindowIcon(programIcon());

    // Creation order of the design: top strip, rig table, status bar, the
    // invisible controls.
    setCentralWidget(buildCentre());

    auto* bar = new QStatusBar(this);
    bar->setObjectName(TableTexts::StatusBarName);
    setStatusBar(bar);

    // Qt::ToolTip makes the label a window of its own, so the main window does not clip it, while
    // the parent still owns it.
    m_tableTip = new QLabel(this, Qt::ToolTip);
    m_tableTip->setObjectName(TableTexts::TooltipName);
    m_tableTip->setTextFormat(Qt::RichText);
    m_tableTip->hide();

    // The menus have to exist before the tray object, which is given their tray menu, and before
    // wireCommands and wireOptions, which fetch actions from them.
    m_menus = new MainMenus(menuBar(), this);
    m_desktop = new DesktopIntegration(windowIcon(), m_menus->trayMenu(), this);
    m_desktop->setToolTip(ConsoleTexts::WindowCaption);
    connect(m_desktop, &DesktopIntegration::restoreRequested, this, &MainWindow::requestRestore);

    // Each call links just two widgets, so the second of one call must be the first of the next or
    // the chain breaks.
    setTabOrder(m_strip->addresses(), m_strip->startButton());
    setTabOrder(m_strip->startButton(), m_strip->startWithSystem());
    setTabOrder(m_strip->startWithSystem(), m_strip->diskless());
    setTabOrder(m_strip->diskless(), m_strip->runLog());
    setTabOrder(m_strip->runLog(), m_rigTable);

    wireCommands();
    wireOptions();
    // Small enough for any screen, large enough that the strip stays readable.
    setMinimumSize(MinimumClientSize);
    placeCentred();
}

MainWindow::~MainWindow() = default;

// Sets m_strip and m_rigTable, which the rest of the constructor relies on.
QWidget* MainWindow::buildCentre()
{
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("主窗口_客户区"));
    // A plain child widget does not paint its own background by default; without this the white
    // palette below would not show.
    centre->setAutoFillBackground(true);
    QPalette white = centre->palette();
    white.setColor(QPalette::Window, Qt::white);
    centre->setPalette(white);

    m_strip = new TopStrip(m_ctx.runLog, centre);

    m_rigTable = new QTableView(centre);
    m_rigTable->setObjectName(TableTexts::TableName);
    m_rigTable->setShowGrid(true);
    m_rigTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rigTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rigTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rigTable->setSortingEnabled(false);
    m_rigTable->setWordWrap(false);
    m_rigTable->verticalHeader()->hide();
    m_rigTable->horizontalHeader()->setSectionsMovable(true);
    m_rigTable->horizontalHeader()->setHighlightSections(false);
    QFont tableFont(TableTexts::TableFont);
    tableFont.setPixelSize(12);
    m_rigTable->setFont(tableFont);
    // Makes the table emit customContextMenuRequested, which wireCommands answers with the popup
    // menu.
    m_rigTable->setContextMenuPolicy(Qt::CustomContextMenu);

    // Top strip of fixed height; the rig table takes the rest.
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    layout->addWidget(m_rigTable, 1);
    return centre;
}

void MainWindow::placeCentred()
{
    // Centred on the available area; a smaller screen gets a smaller window.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area =
        screen ? screen->availableGeometry() : QRect(QPoint(), DesignClientSize + DesignFrameExtra);
    // The frame is taken off before comparing. An area of 1024 × 728 leaves 1008 × 689, so the
    // client becomes 1008 × 655; an area of 1920 × 1040 leaves room for the full 1216 × 655. The
    // minimum size set before this call still applies on very small screens.
    QRect client(QPoint(), DesignClientSize.boundedTo(area.size() - DesignFrameExtra));
    client.moveCenter(area.center());
    setGeometry(client);
}

RunLogView* MainWindow::runLogView() const
{
    return m_strip->runLog();
}

bool MainWindow::addWindows(const QList<WindowCommand>& commands)
{
    return m_menus->addWindows(commands);
}

QAction* MainWindow::action(const QString& objectName) const
{
    return m_menus->action(objectName);
}

QMenu* MainWindow::tableMenu() const
{
    return m_menus->tableMenu();
}

QMenu* MainWindow::trayMenu() const
{
    return m_menus->trayMenu();
}

// Expects every action it names to exist, since the pointers are used without a test; a renamed
// menu item must be changed in MenuTexts, not here.
void MainWindow::wireCommands()
{
    MonitorService& service = m_ctx.service;
    QAction* start = action(MenuBarPrefix + StartMonitor);
    QAction* stop = action(MenuBarPrefix + StopMonitor);
    QAction* exit = action(MenuBarPrefix + ExitMonitor);

    // With the service as context object the connection ends when the service does, so the
    // captured reference is not used after that.
    connect(start, &QAction::triggered, &service, [&service] { service.start(); });
    connect(m_strip->startButton(), &QPushButton::clicked, &service, [&service] { service.start(); });
    connect(stop, &QAction::triggered, &service, &MonitorService::requestStop);
    connect(exit, &QAction::triggered, this, &MainWindow::requestExit);
    exit->setEnabled(true);

    connect(&service, &MonitorService::runningChanged, this, &MainWindow::showRunning);
    // The signal reports later changes, so the state at start-up has to be read once by hand.
    showRunning(service.isRunning());

    const auto websiteActions = {action(MenuBarPrefix + VisitWebsite), action(TrayPrefix + VisitWebsite)};
    for (QAction* site : websiteActions) {
        connect(site, &QAction::triggered, this, &MainWindow::openWebsite);
        site->setEnabled(!websiteUrl().isEmpty());
    }

    // For a scroll area such as the table, Qt gives this position relative to the viewport.
    // Mapping it from the table itself would shift the menu by the header's height.
    connect(m_rigTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_menus->tableMenu()->popup(m_rigTable->viewport()->mapToGlobal(pos));
    });
}

void MainWindow::wireOptions()
{
    const QStringList addresses = localIPv4Addresses();
    m_strip->addresses()->addItems(addresses);
    if (!addresses.isEmpty())
        m_strip->addresses()->setCurrentIndex(0);

    // setChecked does not emit clicked, so filling the box from the settings does not call
    // setStartWithSystem and no loop arises.
    auto readStartWithSystem = [this] {
        m_strip->startWithSystem()->setChecked(ConsoleSettings::load(m_ctx.settings).startWithSystem);
    };
    readStartWithSystem();
    connect(m_strip->startWithSystem(), &QCheckBox::clicked, this, &MainWindow::setStartWithSystem);

    MonitorService& service = m_ctx.service;
    m_strip->diskless()->setChecked(service.hardwareIdentity());
    connect(m_strip->diskless(), &QCheckBox::clicked, this, [this, &service](bool on) {
        service.setHardwareIdentity(on);
        // Reads the value back, so the box shows what the service holds even if it did not take
        // the new one.
        m_strip->diskless()->setChecked(service.hardwareIdentity());
    });

    // The boxes show the settings file, whoever writes it.
    ConsoleSettings::onChange(m_ctx.settings, this, [this, readStartWithSystem] {
        // The website comes from the same settings, so both of its menu items are enabled or
        // disabled again along with the box.
        readStartWithSystem();
        for (const QString& name : {MenuBarPrefix + VisitWebsite, TrayPrefix + VisitWebsite})
            action(name)->setEnabled(!websiteUrl().isEmpty());
    });
}

void MainWindow::showRunning(bool running)
{
    m_strip->startButton()->setEnabled(!running);
    action(MenuBarPrefix + StartMonitor)->setEnabled(!running);
    action(MenuBarPrefix + StopMonitor)->setEnabled(running);
}

void MainWindow::setStartWithSystem(bool on)
{
    // The entry first, then the setting, so the box, the setting and the
    // entry keep telling the same story. A setting that cannot be saved
    // still holds for this run, and Settings tells the operator why.
    if (!m_ctx.autostart.setEnabled(on, m_ctx.programPath, m_ctx.programArgs)) {
        // The click has already changed the box, so it is turned back to match the entry that was
        // not changed. The setting stays untouched.
        m_strip->startWithSystem()->setChecked(!on);
        m_ctx.runLog.add(AutostartFailed);
        m_ctx.prompter.warn(ConsoleTexts::StartWithSystem, AutostartFailed);
        return;
    }
    ConsoleSettings{on}.save(m_ctx.settings);
}

QUrl MainWindow::websiteUrl() const
{
    // An installation value: only a web address is opened, never a file
    // or another kind of link.
    const QString text = ProductInfo::load(m_ctx.settings).website;
    if (text.isEmpty())
        return {};
    // fromUserInput accepts loose input: a host name without a scheme gets http, while an absolute
    // path becomes a file URL, which the scheme test below turns down.
    const QUrl url = QUrl::fromUserInput(text);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

void MainWindow::openWebsite()
{
    // Reads the setting anew at the click. An empty URL gives the same warning as a browser that
    // could not be started, with nothing after the message.
    const QUrl url = websiteUrl();
    if (url.isEmpty() || !QDesktopServices::openUrl(url))
        m_ctx.prompter.warn(VisitWebsite, WebsiteFailed + url.toDisplayString());
}
