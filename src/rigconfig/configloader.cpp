/*
 * Asks the model's rigs for their configurations in one go and counts them off as they answer or
 * fail. load sends the requests and puts the rigs that were reached into m_waiting; an answer, a
 * lost rig or the timeout then leads to finish, which drops the key, reports it and emits finished
 * once m_done equals m_total. Membership in m_waiting decides whether an event still counts.
 */
#include "rigconfig/configloader.h"

#include "base/runlog.h"
#include "rigconfig/configtexts.h"
#include "rigconfig/rigsettingsmodel.h"
#include "riglink/commandtexts.h"
#include "riglink/protocol.h"
#include "riglink/rigrecord.h"
#include "riglink/rigregistry.h"

ConfigLoader::ConfigLoader(RigRegistry& registry, RigSettingsModel& model, Sink sink, RunLog& log,
                           QObject* parent)
    : QObject(parent), m_registry(registry), m_model(model), m_sink(std::move(sink)), m_log(log)
{
    // One timer covers the whole load, not one for each rig.
    m_timer.setSingleShot(true);
    m_timer.setInterval(DefaultTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &ConfigLoader::timeOut);
    connect(&registry, &RigRegistry::configReceived, this, &ConfigLoader::onConfig);
    const auto gone = [this](RigKey key) {
        // The registry also reports rigs that were not asked or are already counted; these must
        // not raise m_done.
        if (m_waiting.contains(key))
            finish(key, false);
    };
    connect(&registry, &RigRegistry::rigOffline, this, gone);
    connect(&registry, &RigRegistry::rigRemoved, this, gone);
}

void ConfigLoader::load()
{
    // A load given up here emits no finished of its own.
    m_timer.stop();
    m_waiting.clear();
    m_late.clear();
    const QList<RigKey> keys = m_model.keys();
    m_total = int(keys.size());
    m_done = 0;
    m_answered = 0;
    emit started(m_total);
    const QByteArray command = encodeCommand(RigCommand::GetConfig);
    // Failures are held back until the requests are out, so their signals do not fire while
    // m_waiting is half filled.
    QList<RigKey> unreachable;
    for (RigKey key : keys) {
        const RigRecord* rig = m_registry.find(key);
        if (rig && rig->online && rig->handle != 0 && m_sink(rig->handle, command))
            m_waiting.insert(key);
        else
            unreachable.append(key);
    }
    if (!m_waiting.isEmpty())
        m_timer.start();
    for (RigKey key : unreachable)
        finish(key, false);
    // With no rigs finish never runs, so the end has to be reported here.
    if (m_total == 0)
        emit finished(0, 0, 0);
}

void ConfigLoader::onConfig(RigKey key)
{
    const RigRecord* rig = m_registry.find(key);
    if (!rig)
        return;
    if (m_waiting.contains(key)) {
        // The row is filled first, so listeners to rigDone find its values in place.
        m_model.load(*rig);
        finish(key, true);
    } else if (m_late.remove(key)) {
        m_log.add(ConfigTexts::LateAnswer + rig->displayName());
    }
}

void ConfigLoader::finish(RigKey key, bool answered)
{
    m_waiting.remove(key);
    ++m_done;
    if (answered)
        ++m_answered;
    // A removed rig may no longer be found; it is counted all the same, just not logged.
    if (const RigRecord* rig = m_registry.find(key))
        m_log.add(rig->displayName() +
                  (answered ? CommandTexts::GetConfigOk : CommandTexts::GetConfigFailed));
    emit rigDone(key, answered, m_done, m_total);
    if (m_done == m_total) {
        m_timer.stop();
        emit finished(m_total, m_answered, m_total - m_answered);
    }
}

void ConfigLoader::timeOut()
{
    // A copy, because finish removes keys from m_waiting during the loop. If 3 of 5 rigs answered,
    // it holds 2, and the second finish emits finished(5, 3, 2).
    const QSet<RigKey> late = m_waiting;
    for (RigKey key : late)
        finish(key, false);
    m_late = late;
}
