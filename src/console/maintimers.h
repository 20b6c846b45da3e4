#pragma once

#include <QObject>

class QTimer;

// The main window's seven timers, by the names the rest of the program uses.
// They are children of the window (or of the headless core) and live as long
// as it does. Intervals are the ones the window starts with; 0 means stopped.
class MainTimers {
public:
    explicit MainTimers(QObject* owner);

    QTimer* onlineStats;   // 时钟_在线统计
    QTimer* timedSend;     // 时钟_定时发送Mills
    QTimer* autoRun;       // 时钟_自动运行
    QTimer* cache;         // 时钟_缓存
    QTimer* silenceCheck;  // 时钟_僵死检查
    QTimer* releaseNotice; // 时钟_升级推送
    QTimer* scheduledTask; // 时钟_定时任务

    // Period of the silence check while the service runs.
    static constexpr int SilenceCheckMs = 5000;
};
