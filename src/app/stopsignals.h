#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (systemd, shutdown) and SIGINT (Ctrl+C) end the program the way
// 退出监控 does: through the event loop, so the service stops and the run log
// says so, instead of the process vanishing mid-write. The handler only
// writes a byte to a socket pair; everything else runs on the GUI thread.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    // The signal's name, "SIGTERM" or "SIGINT".
    void stopRequested(const QString& signalName);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
