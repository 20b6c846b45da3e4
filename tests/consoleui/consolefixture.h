#pragma once

#include "base/iothread.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "console/autostart.h"
#include "console/consolecontext.h"
#include "console/mainwindow.h"
#include "riglink/monitorservice.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The real console in a temporary folder: settings, run log, a monitoring
// service on a free loopback port, the start-up entry folder, and the main
// window, created by open() once the test has prepared the files.
struct ConsoleFixture {
    explicit ConsoleFixture(const QString& configName = QStringLiteral("config.ini"),
                            const QString& autostartName = QStringLiteral("autostart"))
        : settings(path(configName), path(QStringLiteral("install.ini"))), runLog(clock),
          service(settings, runLog, prompter, clock, io, 0), autostart(path(autostartName))
    {}

    ~ConsoleFixture()
    {
        window.reset();
        service.stop();
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    MainWindow& open()
    {
        window.emplace(
            ConsoleContext{settings, runLog, prompter, service, autostart, programPath, programArgs});
        return *window;
    }

    // open() and show, laid out as the operator sees it.
    MainWindow& show()
    {
        open().show();
        if (!QTest::qWaitForWindowExposed(&*window))
            qWarning("main window not exposed");
        return *window;
    }

    template <typename T = QWidget> T* control(const QString& name) const
    {
        return window->findChild<T*>(name);
    }

    // A control's rectangle in client coordinates (the central widget).
    QRect clientRect(const QWidget* widget) const
    {
        return QRect(widget->mapTo(window->centralWidget(), QPoint(0, 0)), widget->size());
    }

    QTemporaryDir dir;
    ManualClock clock;
    RecordingPrompter prompter;
    Settings settings;
    RunLog runLog;
    IoThread io;
    MonitorService service;
    Autostart autostart;
    QString programPath = QStringLiteral("/opt/rig monitor/rigmonitor");
    QStringList programArgs{QStringLiteral("--data-dir"), QStringLiteral("/srv/rigs")};
    std::optional<MainWindow> window;
};
