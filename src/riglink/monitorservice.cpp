/*
 * Starts and stops the rig link and turns the outcome into run-log text, a running flag and a
 * signal. The constructor wires the parts together once: batches go from the link to the registry,
 * requests to close a connection come back the other way, and the log entries of both end in the
 * run log. start() hands the current limits down before it opens the port, and only a successful
 * open sets the flag and the silence timer going. stop() closes the link before it marks the rigs
 * offline.
 */
#include "riglink/monitorservice.h"

#include "base/clock.h"
#include "base/prompter.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/arptable.h"
#include "riglink/linklimits.h"
#include "riglink/linkserver.h"
#include "riglink/linktexts.h"
#include "riglink/rigregistry.h"

#include <QPointer>
#include <QTimer>

struct MonitorService::Impl {
    Impl(Settings& s, RunLog& l, Prompter& p, const Clock& clock, IoThread& io, quint16 linkPort)
        : settings(s), log(l), prompter(p), port(linkPort), link(io), registry(clock)
    {}

    Settings& settings;
    RunLog& log;
    Prompter& prompter;
    // The port to ask for at the next start; a 0 is replaced once the first start has picked one.
    quint16 port;
    QTimer* silenceTimer = nullptr; // made at the first start
    LinkServer link;
    RigRegistry registry;
    ArpCache arp;
    bool running = false;
    bool hardwareIdentity = false;
};

MonitorService::MonitorService(Settings& settings, RunLog& log, Prompter& prompter, const Clock& clock,
                               IoThread& io, quint16 linkPort, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(settings, log, prompter, clock, io, linkPort))
{
    connect(&d->link, &LinkServer::batchReady, &d->registry, &RigRegistry::applyBatch);
    connect(&d->link, &LinkServer::note, &log, &RunLog::add);
    connect(&d->registry, &RigRegistry::logEntry, &log, &RunLog::add);
    connect(&d->registry, &RigRegistry::logNote, &log, &RunLog::note);
    connect(&d->registry, &RigRegistry::closeConnectionRequested, &d->link, &LinkServer::close);

    d->registry.setHardwareLookup([this](const QString& ip) { return d->arp.lookup(ip); });
    applyHardwareIdentity(settings.flag(SettingKeys::Diskless));
    connect(&settings, &Settings::changed, this, [this](const QList<SettingKey>& keys) {
        if (Settings::touches(keys, SettingKeys::Diskless))
            applyHardwareIdentity(d->settings.flag(SettingKeys::Diskless));
    });
}

MonitorService::~MonitorService()
{
    // Runs while d is still whole: stop() uses the link, the registry and the flag, and may still
    // emit runningChanged.
    stop();
}

RigRegistry& MonitorService::registry()
{
    return d->registry;
}

LinkServer& MonitorService::link()
{
    return d->link;
}

bool MonitorService::start()
{
    if (d->running)
        return true;
    // Read at each start, so a farm's new values take effect with the next one.
    namespace K = SettingKeys;
    d->registry.setNewRigsPerAddressPerHour(d->settings.number(K::NewRigsPerAddressPerHour));
    d->link.setPeerBudgets(d->settings.number(K::UnidentifiedConnections),
                           d->settings.number(K::UnidentifiedPerAddress));
    QString reason;
    if (!d->link.start(d->port, &reason)) {
        // A port below 1024 or a security module says no: that is the firewall text's case.
        const LinkServer::StartFailure failure = d->link.lastStartFailure();
        const bool denied = failure == LinkServer::StartFailure::AccessDenied;
        d->log.add(denied ? LinkTexts::StartFailedFirewall : LinkTexts::StartFailedRetry);
        if (denied)
            reason = LinkTexts::PortDenied.arg(d->port);
        else if (failure == LinkServer::StartFailure::AddressInUse)
            reason = LinkTexts::PortInUse.arg(d->port);
        // The run log gets the general text, the note the precise reason: port 80 denied gives
        // "启动失败：没有权限使用端口 80". Other failures keep the reason the link filled in.
        d->log.note(LinkTexts::StartFailedShort + QStringLiteral("：") + reason);
        return false;
    }
    d->running = true;
    d->log.add(LinkTexts::ServiceStarted);
    // Entered once at most: the picked port replaces the 0, so a later start asks for that same
    // port and logs no second entry.
    if (d->port == 0) {
        d->port = d->link.port();
        d->log.add(LinkTexts::ListeningOnPort + QString::number(d->port));
    }
    // Kept across stops, so timeout is connected a single time; a second connect would run the
    // check twice per tick.
    if (!d->silenceTimer) {
        d->silenceTimer = new QTimer(this);
        d->silenceTimer->setObjectName(QStringLiteral("时钟_僵死检查"));
        connect(d->silenceTimer, &QTimer::timeout, this, &MonitorService::checkSilence);
    }
    d->silenceTimer->start(SilenceCheckMs);
    emit runningChanged(true);
    return true;
}

void MonitorService::requestStop()
{
    if (!d->running)
        return;
    // The answer may come after the service was stopped or destroyed, so the callback tests self
    // before it touches d, then the flag again.
    QPointer<MonitorService> self(this);
    d->prompter.ask(LinkTexts::ConfirmStopTitle, LinkTexts::ConfirmStopQuestion, [self](bool yes) {
        if (!yes || !self || !self->d->running)
            return;
        self->stop();
        self->d->log.add(LinkTexts::ServiceStoppedManually);
    });
}

void MonitorService::stop()
{
    d->link.stop();
    if (d->silenceTimer)
        d->silenceTimer->stop();
    d->registry.markAllOffline();
    // Only a real change is signalled, so the destructor's call after a manual stop emits nothing.
    // The flag is cleared first, so slots see isRunning() as false.
    if (d->running) {
        d->running = false;
        emit runningChanged(false);
    }
}

bool MonitorService::isRunning() const
{
    return d->running;
}

quint16 MonitorService::port() const
{
    return d->link.port();
}

void MonitorService::checkSilence()
{
    d->registry.checkSilence();
}

bool MonitorService::hardwareIdentity() const
{
    return d->hardwareIdentity;
}

void MonitorService::setHardwareIdentity(bool on)
{
    d->settings.setFlag(SettingKeys::Diskless, on);
    // Applied even when config.ini cannot be written: the operator's choice holds for this run.
    applyHardwareIdentity(on);
}

// A change made through setHardwareIdentity() can pass here twice, by the changed signal and
// directly, with the same value.
void MonitorService::applyHardwareIdentity(bool on)
{
    d->hardwareIdentity = on;
    d->registry.setHardwareIdentity(on);
}
