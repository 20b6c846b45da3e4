#include "history/historyrecorder.h"

#include "alarms/alarmrules.h"
#include "base/clock.h"
#include "base/printabletext.h"
#include "history/historyeventtexts.h"
#include "history/historyidentity.h"
#include "riglink/coinunits.h"
#include "riglink/commandbatch.h"
#include "riglink/linktexts.h"
#include "riglink/rigregistry.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// The main-coin part of a "|" value ("180.4|3608" -> "180.4").
QStringView mainPart(const QString& text)
{
    QStringView main(text);
    if (const qsizetype bar = main.indexOf(u'|'); bar >= 0)
        main = main.first(bar);
    return main.trimmed();
}

// A hashrate as the registry's totals read it: anything that is not one is 0.
double rateOf(const QString& speed)
{
    bool ok = false;
    const double value = mainPart(speed).toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0.0;
}

// A cumulative share count; -1 for none.
qint64 countOf(const QString& text)
{
    bool ok = false;
    const qint64 value = mainPart(text).toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

// A latency in ms; none for anything else.
double delayOf(const QString& text)
{
    bool ok = false;
    const double value = mainPart(text).toDouble(&ok);
    return ok && std::isfinite(value) && value >= 0 ? value : HistoryNoValue;
}

// Whether the registry replaced the text since `seen` was taken: it stores a
// new buffer only when a rig sends another value, so an unchanged figure costs
// a pointer comparison.
bool changed(const QString& seen, const QString& now)
{
    return seen.constData() != now.constData() || seen.size() != now.size();
}

qint64 floorTo(qint64 ms, qint64 step)
{
    const qint64 r = ms % step;
    return r < 0 ? ms - r - step : ms - r;
}

double mean(double sum, int count)
{
    return count > 0 ? sum / count : HistoryNoValue;
}

} // namespace

HistoryRecorder::HistoryRecorder(const RigRegistry& registry, const Clock& clock, Sink sink,
                                 Intervals intervals, QObject* parent)
    : QObject(parent), m_registry(registry), m_clock(clock), m_sink(std::move(sink)),
      m_sampleMs(qint64(std::max(intervals.sampleSeconds, 1)) * 1000),
      m_farmMs(qint64(std::clamp(intervals.farmSeconds, 1, std::max(intervals.sampleSeconds, 1))) * 1000)
{
    m_lastMs = m_clock.now().toMSecsSinceEpoch();
    m_intervalStart = floorTo(m_lastMs, m_sampleMs);
    m_minuteStart = floorTo(m_lastMs, m_farmMs);
    // Rigs already known (a recorder made after the service started).
    for (const RigKey key : registry.keys()) {
        const RigRecord* record = registry.find(key);
        Rig& rig = rigOf(*record);
        if (record->online) {
            rig.online = true;
            rig.onlineFromMs = m_lastMs;
            rig.touched = true;
        }
    }
    connect(&registry, &RigRegistry::rigsChanged, this, &HistoryRecorder::onChanged);
    connect(&registry, &RigRegistry::rigOnline, this, &HistoryRecorder::onOnline);
    connect(&registry, &RigRegistry::rigOffline, this, &HistoryRecorder::onOffline);
    connect(&registry, &RigRegistry::rigSilent, this, &HistoryRecorder::onSilent);
    connect(&registry, &RigRegistry::rigRemoved, this, &HistoryRecorder::onRemoved);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &HistoryRecorder::tick);
    arm();
}

HistoryRecorder::~HistoryRecorder() = default;

void HistoryRecorder::watchAlarms(const AlarmRules& rules)
{
    connect(&rules, &AlarmRules::episodeChanged, this, &HistoryRecorder::onEpisode);
}

void HistoryRecorder::setServiceRunning(bool running)
{
    const qint64 now = advance();
    if (running == m_running)
        return;
    m_running = running;
    if (running)
        return;
    // The stop took every rig offline at once: one farm event says so, not
    // one per rig. The offline events of this turn are the stop's.
    if (m_offlineRun >= 0 && m_offlineRun < m_pending.events.size()) {
        const qsizetype count = m_pending.events.size() - m_offlineRun;
        m_pending.events.resize(m_offlineRun);
        addEvent(now, nullptr, HistoryEventKind::Offline, HistoryEventTexts::ServiceStopped.arg(count));
    }
    m_offlineRun = -1;
}

// ---------------------------------------------------------------------------
// The registry

HistoryRecorder::Rig& HistoryRecorder::rigOf(const RigRecord& record)
{
    const auto it = m_rigs.find(record.key);
    if (it != m_rigs.end())
        return *it;
    Rig& rig = m_rigs[record.key];
    rig.key = record.key;
    rig.identity = historyIdentity(record, m_registry.hardwareIdentity());
    rig.name = record.displayName();
    return rig;
}

void HistoryRecorder::onChanged(const QList<RigKey>& keys)
{
    advance();
    for (const RigKey key : keys) {
        const RigRecord* record = m_registry.find(key);
        if (record && record->online)
            read(rigOf(*record), *record);
    }
}

// One report of a rig: only figures whose text changed are read again.
void HistoryRecorder::read(Rig& rig, const RigRecord& record)
{
    // Every listing of an online rig is a report (a configuration answer,
    // rare, counts as one too): no time is compared per report.
    if (!rig.touched) {
        // First report of the interval: the rig's identity may have been
        // learnt since (its pcid, its hardware address).
        rig.touched = true;
        rig.identity = historyIdentity(record, m_registry.hardwareIdentity());
    }
    if (changed(rig.coinText, record.coin)) {
        rig.coinText = record.coin;
        const QString coin = mainPart(record.coin).toString().toUpper();
        if (coin != rig.coin) {
            // A mean across two coins' units means nothing: the new coin starts afresh.
            rig.coin = coin;
            rig.unit = unitOfCoin(coin).toString();
            rig.rateSum = 0;
            rig.reports = 0;
        }
    }
    if (changed(rig.speedText, record.speed)) {
        rig.speedText = record.speed;
        rig.rate = rateOf(record.speed);
    }
    ++rig.reports;
    rig.rateSum += rig.rate;

    // Cumulative counts: what was gained since the last report; a count that
    // fell is a miner that started again from 0.
    const auto gain = [](QString& seenText, const QString& text, qint64& last, qint64& gained) {
        if (!changed(seenText, text))
            return;
        seenText = text;
        const qint64 value = countOf(text);
        if (value < 0)
            return;
        if (last >= 0)
            gained += value >= last ? value - last : value;
        last = value;
    };
    gain(rig.sharesText, record.Shares, rig.shares, rig.gainedAccepted);
    gain(rig.rejectedText, record.Rejected, rig.rejected, rig.gainedRejected);

    if (changed(rig.delayText, record.delay)) {
        rig.delayText = record.delay;
        rig.delay = delayOf(record.delay);
    }
    if (!std::isnan(rig.delay)) {
        rig.delaySum += rig.delay;
        ++rig.delayCount;
    }

    const qsizetype gpus = record.gpus.size();
    if (qsizetype(rig.gpuSum.size()) < gpus) {
        rig.gpuSum.resize(size_t(gpus), 0.0);
        rig.gpuCount.resize(size_t(gpus), 0);
    }
    for (qsizetype i = 0; i < gpus; ++i) {
        const GpuNumber& t = record.gpus[i].temperature;
        if (!t.has())
            continue;
        rig.gpuSum[size_t(i)] += t.value;
        ++rig.gpuCount[size_t(i)];
        rig.tempSum += t.value;
        ++rig.tempCount;
        if (std::isnan(rig.tempMax) || t.value > rig.tempMax)
            rig.tempMax = t.value;
    }
}

void HistoryRecorder::onOnline(RigKey key)
{
    const qint64 now = advance();
    const RigRecord* record = m_registry.find(key);
    if (!record)
        return;
    Rig& rig = rigOf(*record);
    rig.identity = historyIdentity(*record, m_registry.hardwareIdentity());
    rig.name = record->displayName();
    if (!rig.online) {
        rig.online = true;
        rig.onlineFromMs = now;
    }
    rig.touched = true;
    const QString name = record->displayName();
    if (std::exchange(rig.silent, false))
        addEvent(now, &rig, HistoryEventKind::Recovered,
                 LinkTexts::MinerLabel + name + HistoryEventTexts::Recovered);
    else
        addEvent(now, &rig, HistoryEventKind::Online, LinkTexts::MinerLabel + name + LinkTexts::CameOnline);
    // Its first report comes with the registry's list of changed rigs.
}

void HistoryRecorder::goOffline(Rig& rig, qint64 nowMs)
{
    if (!rig.online)
        return;
    rig.online = false;
    rig.onlineMs += std::max<qint64>(nowMs - rig.onlineFromMs, 0);
    rig.touched = true;
}

HistoryRecorder::Rig* HistoryRecorder::leave(RigKey key, qint64 nowMs)
{
    const RigRecord* record = m_registry.find(key);
    if (!record)
        return nullptr;
    Rig& rig = rigOf(*record);
    goOffline(rig, nowMs);
    rig.name = record->displayName();
    return &rig;
}

void HistoryRecorder::onOffline(RigKey key)
{
    const qint64 now = advance();
    Rig* left = leave(key, now);
    if (!left)
        return;
    Rig& rig = *left;
    if (m_offlineRun < 0) {
        // A service stop takes every rig offline within this turn of the
        // event loop; its stop signal follows before the next turn.
        m_offlineRun = int(m_pending.events.size());
        QMetaObject::invokeMethod(
            this, [this] { m_offlineRun = -1; }, Qt::QueuedConnection);
    }
    addEvent(now, &rig, HistoryEventKind::Offline, rig.name + LinkTexts::WentOffline);
}

void HistoryRecorder::onSilent(RigKey key)
{
    const qint64 now = advance();
    Rig* left = leave(key, now);
    if (!left)
        return;
    Rig& rig = *left;
    rig.silent = true;
    addEvent(now, &rig, HistoryEventKind::Silent,
             LinkTexts::MinerLabel + rig.name + LinkTexts::SilentThreeMinutes);
}

void HistoryRecorder::onRemoved(RigKey key)
{
    const qint64 now = advance();
    const auto it = m_rigs.find(key);
    if (it == m_rigs.end())
        return;
    goOffline(*it, now);
    // Its interval is written with the others; a row that only stood in for
    // a moment (a connection taken over by the rig's own row) has nothing.
    if (it->touched && (it->reports > 0 || it->onlineMs >= 1000))
        m_removed.append(std::move(*it));
    m_rigs.erase(it);
}

void HistoryRecorder::onEpisode(RigKey key, AlarmKind kind, int gpu, bool started, const QString& text)
{
    Q_UNUSED(gpu);
    const qint64 now = advance();
    const RigRecord* record = m_registry.find(key);
    if (!record)
        return;
    Rig& rig = rigOf(*record);
    rig.episodes = std::max(rig.episodes + (started ? 1 : -1), 0);
    const bool temperature = kind == AlarmKind::Temperature;
    const HistoryEventKind event =
        temperature ? (started ? HistoryEventKind::TemperatureStart : HistoryEventKind::TemperatureEnd)
                    : (started ? HistoryEventKind::HashrateStart : HistoryEventKind::HashrateEnd);
    addEvent(now, &rig, event, text);
}

// ---------------------------------------------------------------------------
// Commands and updates

void HistoryRecorder::commandRan(const CommandWords& words, const BatchResult& result)
{
    const qint64 now = advance();
    const bool ok = result.failed.isEmpty();
    QString summary = ok ? words.summaryOk : words.summaryFailed;
    if (summary.isEmpty())
        summary = ok ? HistoryEventTexts::CommandSent : HistoryEventTexts::CommandFailed;
    addEvent(now, nullptr, HistoryEventKind::Command,
             HistoryEventTexts::CommandRan.arg(words.title, summary)
                 .arg(result.sent.size())
                 .arg(result.failed.size()));
}

void HistoryRecorder::updateEvent(RigKey key, const QString& text)
{
    const qint64 now = advance();
    const Rig* rig = nullptr;
    if (key != 0) {
        if (const RigRecord* record = m_registry.find(key))
            rig = &rigOf(*record);
    }
    addEvent(now, rig, HistoryEventKind::Update, text);
}

void HistoryRecorder::addEvent(qint64 ms, const Rig* rig, HistoryEventKind kind, const QString& text)
{
    if (kind != HistoryEventKind::Offline)
        m_offlineRun = -1;
    HistoryEvent event;
    event.timeMs = ms;
    event.kind = kind;
    event.text = printableLine(text);
    if (rig) {
        event.identity = rig->identity;
        event.name = rig->name;
    }
    m_pending.events.append(std::move(event));
}

// ---------------------------------------------------------------------------
// Intervals

qint64 HistoryRecorder::advance()
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    if (now < m_minuteStart || now < m_intervalStart) {
        // The clock went back (NTP): what was gathered is closed where it
        // stands and recording starts again at the new time.
        const qint64 end = std::max(m_lastMs, m_intervalStart);
        closeMinute();
        closeInterval(end);
        m_minuteStart = floorTo(now, m_farmMs);
        m_intervalStart = floorTo(now, m_sampleMs);
        for (Rig& rig : m_rigs)
            rig.onlineFromMs = now;
        emitBatch();
    } else if (now >= m_minuteStart + m_farmMs) {
        closeMinute();
        m_minuteStart = floorTo(now, m_farmMs);
        if (now >= m_intervalStart + m_sampleMs) {
            closeInterval(m_intervalStart + m_sampleMs);
            // After a gap (a suspended computer) the interval of now starts
            // afresh: nothing was seen in between.
            const qint64 start = floorTo(now, m_sampleMs);
            for (Rig& rig : m_rigs)
                rig.onlineFromMs = std::max(rig.onlineFromMs, start);
            m_intervalStart = start;
        }
        emitBatch();
    }
    m_lastMs = now;
    return now;
}

void HistoryRecorder::tick()
{
    advance();
    arm();
}

void HistoryRecorder::flush()
{
    const qint64 now = advance();
    closeMinute();
    closeInterval(now);
    for (Rig& rig : m_rigs)
        rig.onlineFromMs = now;
    emitBatch();
}

void HistoryRecorder::arm()
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    const qint64 next = floorTo(now, m_farmMs) + m_farmMs;
    // A little after the boundary, so that the clock has passed it; a clock
    // that jumps is caught by the next tick at the latest.
    m_timer.start(int(std::clamp<qint64>(next - now + 20, 20, m_farmMs + 20)));
}

void HistoryRecorder::closeMinute()
{
    if (!m_running)
        return;
    struct CoinRow {
        QString unit;
        double rate = 0;
        int online = 0;
    };
    QMap<QString, CoinRow> coins;
    int online = 0, alarmed = 0;
    for (const Rig& rig : std::as_const(m_rigs)) {
        if (!rig.online)
            continue;
        ++online;
        alarmed += rig.episodes > 0 ? 1 : 0;
        if (rig.coin.isEmpty())
            continue;
        CoinRow& row = coins[rig.coin];
        row.unit = rig.unit;
        row.rate += rig.rate;
        ++row.online;
    }
    m_pending.farm.append(FarmMinute{m_minuteStart, QString(), QString(), 0, online, alarmed});
    for (auto it = coins.cbegin(); it != coins.cend(); ++it)
        m_pending.farm.append(FarmMinute{m_minuteStart, it.key(), it->unit, it->rate, it->online, 0});
}

RigSample HistoryRecorder::sampleOf(Rig& rig, qint64 endMs) const
{
    RigSample s;
    s.identity = rig.identity;
    s.name = rig.name;
    s.startMs = m_intervalStart;
    s.coin = rig.coin;
    s.unit = rig.unit;
    // An interval without a report (a rig that connected at its very end, or
    // fell quiet before its silence is told) keeps the rig's last figure: a
    // drop to 0 on the chart would be a dip that never happened.
    s.hashrate = rig.reports > 0 ? rig.rateSum / rig.reports : rig.rate;
    s.tempMax = rig.tempMax;
    s.tempMean = mean(rig.tempSum, rig.tempCount);
    s.gpuTemps.reserve(qsizetype(rig.gpuSum.size()));
    for (size_t i = 0; i < rig.gpuSum.size(); ++i)
        s.gpuTemps.append(float(mean(rig.gpuSum[i], rig.gpuCount[i])));
    s.accepted = rig.gainedAccepted;
    s.rejected = rig.gainedRejected;
    qint64 onlineMs = rig.onlineMs;
    if (rig.online)
        onlineMs += std::max<qint64>(endMs - rig.onlineFromMs, 0);
    s.onlineSeconds = int(std::clamp<qint64>((onlineMs + 500) / 1000, 0, m_sampleMs / 1000));
    s.latencyMs = mean(rig.delaySum, rig.delayCount);
    return s;
}

void HistoryRecorder::resetInterval(Rig& rig, qint64 startMs)
{
    rig.touched = rig.online;
    rig.reports = 0;
    rig.rateSum = 0;
    rig.tempMax = HistoryNoValue;
    rig.tempSum = 0;
    rig.tempCount = 0;
    std::fill(rig.gpuSum.begin(), rig.gpuSum.end(), 0.0);
    std::fill(rig.gpuCount.begin(), rig.gpuCount.end(), 0);
    rig.gainedAccepted = 0;
    rig.gainedRejected = 0;
    rig.onlineMs = 0;
    rig.onlineFromMs = startMs;
    rig.delaySum = 0;
    rig.delayCount = 0;
}

void HistoryRecorder::closeInterval(qint64 endMs)
{
    // At 10,000 rigs this runs on the GUI thread at every boundary: nothing
    // here is worked out again that the reports have kept up to date (the
    // identity is taken at the interval's first report and at each connection).
    m_pending.samples.reserve(m_pending.samples.size() + m_rigs.size() + m_removed.size());
    for (Rig& rig : m_removed)
        m_pending.samples.append(sampleOf(rig, endMs));
    m_removed.clear();
    for (Rig& rig : m_rigs) {
        if (!rig.touched)
            continue;
        if (const RigRecord* record = m_registry.find(rig.key))
            rig.name = record->displayName();
        m_pending.samples.append(sampleOf(rig, endMs));
        resetInterval(rig, endMs);
    }
}

void HistoryRecorder::emitBatch()
{
    if (m_pending.isEmpty())
        return;
    HistoryBatch batch = std::exchange(m_pending, {});
    m_offlineRun = -1;
    if (m_sink)
        m_sink(std::move(batch));
}
