/*
 * Makes the timers as named children of one owner, all stopped except the two that are given an
 * interval.
 */
#include "console/maintimers.h"

#include <QTimer>

namespace {
QTimer* makeTimer(QObject* owner, const QString& name, int intervalMs)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(name);
    // An interval of 0 would make a started timer fire on each pass of the event loop, so 0 leaves
    // it stopped here.
    if (intervalMs > 0) {
        timer->setInterval(intervalMs);
        timer->start();
    }
    return timer;
}
} // namespace

MainTimers::MainTimers(QObject* owner)
    : onlineStats(makeTimer(owner, QStringLiteral("时钟_在线统计"), 0)),
      timedSend(makeTimer(owner, QStringLiteral("时钟_定时发送Mills"), 0)),
      autoRun(makeTimer(owner, QStringLiteral("时钟_自动运行"), 0)),
      cache(makeTimer(owner, QStringLiteral("时钟_缓存"), 0)),
      silenceCheck(makeTimer(owner, QStringLiteral("时钟_僵死检查"), 0)),
      releaseNotice(makeTimer(owner, QStringLiteral("时钟_升级推送"), 30 * 60 * 1000)),
      scheduledTask(makeTimer(owner, QStringLiteral("时钟_定时任务"), 2 * 60 * 60 * 1000))
{
}
