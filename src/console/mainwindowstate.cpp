// The main window's comings and goings: minimise to the tray, back through
// the restore gate, and the end of the program.
#include "console/mainwindow.h"

#include "base/prompter.h"
#include "console/consoletexts.h"
#include "console/desktopintegration.h"
#include "riglink/monitorservice.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

void MainWindow::setRestoreGate(RestoreGate gate)
{
    m_gate = std::move(gate);
}

void MainWindow::bringToFront()
{
    if (!isVisible() || isMinimized()) {
        requestRestore();
        return;
    }
    raise();
    activateWindow();
}

void MainWindow::requestRestore()
{
    if (!m_gate) {
        restoreNow();
        return;
    }
    // The gate may answer much later, after the window is gone.
    QPointer<MainWindow> self(this);
    m_gate([self] {
        if (self)
            self->restoreNow();
    });
}

void MainWindow::restoreNow()
{
    m_restoring = true;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_restoring = false;
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool wasMinimised = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;

    if (isMinimized() && !wasMinimised) {
        // Into the tray, where there is one to come back from. Hiding inside
        // the state change confuses some window managers: do it right after.
        if (m_desktop->trayReady()) {
            QTimer::singleShot(0, this, [this] {
                if (isMinimized())
                    hide();
            });
        }
    } else if (!isMinimized() && wasMinimised && !m_restoring && m_gate) {
        // Back from the taskbar without passing the gate: go down again and
        // let the gate decide.
        QTimer::singleShot(0, this, [this] {
            if (!isMinimized())
                showMinimized();
            requestRestore();
        });
    }
}

void MainWindow::requestExit()
{
    if (m_askingExit)
        return;
    m_askingExit = true;
    QPointer<MainWindow> self(this);
    m_ctx.prompter.ask({}, ConsoleTexts::ConfirmExit, [self](bool yes) {
        if (!self)
            return;
        self->m_askingExit = false;
        if (!yes)
            return;
        self->m_ctx.service.stop();
        self->m_exiting = true;
        emit self->exitConfirmed();
        // Not from inside a close event that may still be running.
        QMetaObject::invokeMethod(
            self,
            [self] {
                self->close();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_exiting) {
        event->accept();
        return;
    }
    // The close box is 退出监控: the same question, and on no nothing changes.
    event->ignore();
    requestExit();
}
