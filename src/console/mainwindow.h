#pragma once

#include "console/consolecontext.h"
#include "console/windowcommand.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class DesktopIntegration;
class MainMenus;
class QLabel;
class QMenu;
class QTableView;
class QUrl;
class RunLogView;
class TopStrip;

// The console's main window: the top strip (server address, start button,
// options, run log), the rig table, the status bar, the menus and the tray.
// It shows what the core holds and hands the operator's commands to it.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // Client area of the design: the outer 1232 × 694 less the frame of the
    // system it was drawn for (8-pixel borders, 31-pixel caption).
    static constexpr QSize DesignClientSize{1216, 655};
    static constexpr QSize DesignFrameExtra{16, 39};
    static constexpr QSize MinimumClientSize{640, 360};

    // The gate decides when the window may come back from the tray or the
    // taskbar; it calls restore (now or later) once it agrees.
    using RestoreGate = std::function<void(std::function<void()> restore)>;

    explicit MainWindow(const ConsoleContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Controls that other parts fill in. The status bar is statusBar().
    QTableView* rigTable() const { return m_rigTable; } // 超级列表框_信息
    QLabel* tableTip() const { return m_tableTip; }     // 气球提示框_表格提示
    RunLogView* runLogView() const;
    DesktopIntegration& desktop() { return *m_desktop; }

    // The items that open windows, from the front end's table of windows;
    // false when one names no menu of the bar.
    bool addWindows(const QList<WindowCommand>& commands);

    // An action by objectName (菜单_…, 右键_…, 托盘_…); nullptr if unknown.
    QAction* action(const QString& objectName) const;
    QMenu* tableMenu() const; // 右键表格菜单
    QMenu* trayMenu() const;  // 托盘菜单

    // Default: restore at once.
    void setRestoreGate(RestoreGate gate);
    // Another start of the program asked for the window: show it, through
    // the gate when it is in the tray or minimised.
    void bringToFront();
    // 退出监控 and the close box: asks "是否关闭监控器"; on yes stops the
    // service, closes the window and ends the program.
    void requestExit();

signals:
    // The operator confirmed the end; the service has stopped.
    void exitConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildCentre();
    void placeCentred();
    void wireCommands();
    void wireOptions();
    void showRunning(bool running);
    void setStartWithSystem(bool on);
    QUrl websiteUrl() const;
    void openWebsite();
    void requestRestore();
    void restoreNow();

    ConsoleContext m_ctx;
    TopStrip* m_strip = nullptr;
    QTableView* m_rigTable = nullptr;
    QLabel* m_tableTip = nullptr;
    MainMenus* m_menus = nullptr;
    DesktopIntegration* m_desktop = nullptr;
    RestoreGate m_gate;
    // A restore that passed the gate is being carried out.
    bool m_restoring = false;
    bool m_askingExit = false;
    bool m_exiting = false;
};
