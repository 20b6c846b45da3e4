#pragma once

#include <QObject>

#include <memory>

class Clock;
class IoThread;
class LinkServer;
class Prompter;
class RigRegistry;
class RunLog;
class Settings;

// The monitoring service: the rig link on its port, the registry it feeds and
// the texts the operator sees when it starts and stops. Lives on the GUI
// thread; the link's sockets live on the IoThread.
class MonitorService : public QObject {
    Q_OBJECT
public:
    MonitorService(Settings& settings, RunLog& log, Prompter& prompter, const Clock& clock, IoThread& io,
                   quint16 linkPort, QObject* parent = nullptr);
    ~MonitorService() override;

    RigRegistry& registry();
    LinkServer& link();

    // Opens the port; the run log says "监控服务启动成功！" or a start-failure
    // text. Starting a running service does nothing and returns true.
    bool start();
    // Asks "关闭确认"/"确认关闭监控"; on yes stops and logs "监控服务已被手动停止。".
    void requestStop();
    // Stops without asking (program end). Every rig goes offline.
    void stop();
    bool isRunning() const;
    // The port actually listened on. Port 0 picks a free one at the first
    // start; later starts reuse it, so rigs that found it come back.
    quint16 port() const;

    // The silence check; the service's own 时钟_僵死检查 runs it every
    // SilenceCheckMs while the service runs.
    void checkSilence();
    static constexpr int SilenceCheckMs = 5000;
    // 增强无盘兼容性, stored as "无盘兼容" in section "监控器".
    bool hardwareIdentity() const;
    void setHardwareIdentity(bool on);

signals:
    void runningChanged(bool running);

private:
    void applyHardwareIdentity(bool on);

    struct Impl;
    std::unique_ptr<Impl> d;
};
