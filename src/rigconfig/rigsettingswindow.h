#pragma once

#include "base/prompter.h"
#include "riglink/rigrecord.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class CommandBatch;
class ConfigLoader;
class MonitorService;
class QLabel;
class QMenu;
class QTableView;
class RigSettingsModel;
class RunLog;
class Settings;
enum class RigCommandKind;

// What the settings window works on; the program owns every object.
struct RigSettingsContext {
    MonitorService& service;
    CommandBatch& batch;
    RunLog& runLog;
    Prompter& prompter;
    Settings& settings;
};

// 矿机设置（双击全屏）: one grid row per chosen rig, loaded with "<SD:3>" as
// soon as the window opens; edited in the grid or by the fill windows, sent
// with 确认并更改设置. Its commands act on every rig of the window.
class RigSettingsWindow final : public QMainWindow {
    Q_OBJECT
public:
    // Opens a window for these rigs and starts loading them; it deletes
    // itself when closed.
    static RigSettingsWindow* open(QWidget* parent, const RigSettingsContext& context,
                                   const QList<RigKey>& rigs);

    RigSettingsModel& model() const { return *m_model; }
    ConfigLoader& loader() const { return *m_loader; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RigSettingsWindow(QWidget* parent, const RigSettingsContext& context, const QList<RigKey>& rigs);

    void buildMenus();
    QAction* addAction(QMenu* menu, const QString& text, void (RigSettingsWindow::*slot)());
    void buildStatusBar();
    void showLoading(int total);
    void showRigDone(bool answered, int done, int total);
    void showLoaded(int total, int answered, int failed);
    void editSenior(const QModelIndex& index);
    void toggleFullScreen();

    void runCommand(RigCommandKind command);
    void startMining();
    void stopMining();
    void toTray();
    void restartMiner();
    void restartRig();
    void fillWallet();
    void fillSenior();
    void fillPool();
    void switchCoin();
    void sendSettings();
    void reload();

    RigSettingsContext m_context;
    std::unique_ptr<Prompter> m_prompter; // its messages come up over it, also in full screen
    RigSettingsModel* m_model;
    ConfigLoader* m_loader;
    QTableView* m_grid;
    QMenu* m_contextMenu = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_count = nullptr;
    bool m_reloading = false;
};
