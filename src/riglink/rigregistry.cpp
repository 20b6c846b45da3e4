#include "riglink/rigregistry.h"

#include "base/clock.h"
#include "base/settingkeys.h"
#include "riglink/coinunits.h"
#include "riglink/linktexts.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr qint64 SilenceMs = qint64(RigRegistry::SilenceSeconds) * 1000;
constexpr qint64 HourMs = 60 * 60 * 1000;
// Addresses whose new-rig budget is tracked at most; beyond, those still
// under their budget are forgotten (they hold nobody back).
constexpr qsizetype MaxBudgetAddresses = 100000;
// Addresses named in the eviction note, most rows first, and counted at most.
constexpr qsizetype NamedAddresses = 5;
constexpr qsizetype CountedAddresses = 1000;

using Text = QString RigRecord::*;

// What a rig reports, status and configuration alike: carried over when a
// temporary record hands its connection to the rig's old one.
constexpr Text Reported[] = {
    &RigRecord::GPU,     &RigRecord::miner, &RigRecord::speed, &RigRecord::Shares,  &RigRecord::Rejected,
    &RigRecord::newtime, &RigRecord::delay, &RigRecord::coin,  &RigRecord::version, &RigRecord::card,
};

QUtf8StringView rawValue(const StatusReport& report, StatusField::Index field)
{
    const std::string_view raw = report.raw(field);
    return QUtf8StringView(raw.data(), qsizetype(raw.size()));
}

// Whether text is what the UTF-8 bytes decode to. Most values are ASCII:
// those are compared unit by unit without decoding.
bool sameText(const QString& text, QUtf8StringView utf8)
{
    if (utf8.size() < text.size()) // no character takes fewer bytes in UTF-8 than units in UTF-16
        return false;
    const QChar* const units = text.constData();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8.data()[i]);
        if (byte >= 0x80)
            return QAnyStringView::equal(text, utf8);
        if (i == text.size() || units[i].unicode() != byte)
            return false;
    }
    return utf8.size() == text.size();
}

// Most values repeat from report to report: only a changed one is decoded and stored.
// True when the value changed.
bool assign(QString& target, const StatusReport& report, StatusField::Index field)
{
    if (!report.has(field))
        return false;
    const QUtf8StringView value = rawValue(report, field);
    if (sameText(target, value))
        return false;
    target = value.toString();
    return true;
}

// The one reading of a rig's GPU text: everything else uses its figures.
void readGpus(RigRecord& record)
{
    record.gpus = GpuText::read(record.GPU, unitOfCoin(record.coin));
    ++record.gpusRead;
}

// The main-coin part of a "|" value as a hashrate; 0 for anything that is not one.
double hashrate(const QString& speed)
{
    QStringView main(speed);
    if (const qsizetype bar = main.indexOf(u'|'); bar >= 0)
        main = main.first(bar);
    bool ok = false;
    const double value = main.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0.0;
}

QString noteTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
} // namespace

RigRegistry::RigRegistry(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void RigRegistry::setHardwareLookup(HardwareLookup lookup)
{
    m_lookup = std::move(lookup);
}

void RigRegistry::setHardwareIdentity(bool on)
{
    m_hardwareIdentity = on;
}

void RigRegistry::setNewRigsPerAddressPerHour(int budget)
{
    m_newRigsPerHour = std::max(budget, 1);
}

// ---------------------------------------------------------------------------
// Batches

void RigRegistry::applyBatch(const LinkBatch& batch)
{
    beginChange();
    for (const LinkEvent& event : batch) {
        switch (event.kind) {
        case LinkEvent::Kind::Connected:
            onConnected(event);
            break;
        case LinkEvent::Kind::Status:
            onStatus(event);
            break;
        case LinkEvent::Kind::Config:
            onConfig(event);
            break;
        case LinkEvent::Kind::Disconnected:
            onDisconnected(event);
            break;
        }
    }
    endChange();
}

void RigRegistry::beginChange()
{
    ++m_stamp;
    m_changed.clear();
    m_onlineBefore = m_onlineCount;
}

void RigRegistry::touch(Entry& entry)
{
    if (entry.stamp != m_stamp) {
        entry.stamp = m_stamp;
        m_changed.append(entry.record.key);
    }
}

void RigRegistry::endChange()
{
    // A temporary record may have come and gone within the batch.
    m_changed.removeIf([this](RigKey key) { return !m_records.contains(key); });
    if (!m_changed.isEmpty())
        emit rigsChanged(m_changed);
    if (m_onlineCount != m_onlineBefore)
        emit onlineCountChanged(m_onlineCount);
}

void RigRegistry::onConnected(const LinkEvent& event)
{
    // Its note waits for its first report: a connection that never says who
    // it is leaves no lines, only a count (reportInvalid).
    m_pending.insert(event.connection, Pending{m_clock.now(), event.peerIp, m_nextId++});
}

void RigRegistry::onStatus(const LinkEvent& event)
{
    if (const auto it = m_byConnection.constFind(event.connection); it != m_byConnection.cend()) {
        Entry* entry = &m_records.at(*it);
        if (entry->awaitingIdentity && !rawValue(event.status, StatusField::Pcid).isEmpty()) {
            entry->awaitingIdentity = false;
            if (const RigKey old = findOffline(QString(), *event.status.value(StatusField::Pcid)))
                entry = &takeOver(*entry, old);
        }
        applyReport(*entry, event.status);
        settle(*entry);
        return;
    }
    const auto pending = m_pending.constFind(event.connection);
    if (pending == m_pending.cend())
        return; // a connection already given up (silent, or the service stopped)
    const Pending p = *pending;
    m_pending.erase(pending);
    attach(event.connection, p, event.status);
}

void RigRegistry::onConfig(const LinkEvent& event)
{
    const auto it = m_byConnection.constFind(event.connection);
    if (it == m_byConnection.cend())
        return;
    Entry& entry = m_records.at(*it);
    entry.record.config.apply(event.config);
    entry.record.time = m_clock.now();
    touch(entry);
    emit configReceived(entry.record.key);
}

void RigRegistry::onDisconnected(const LinkEvent& event)
{
    if (const auto pending = m_pending.constFind(event.connection); pending != m_pending.cend()) {
        countInvalid(pending->ip);
        m_pending.erase(pending);
        return;
    }
    const auto it = m_byConnection.constFind(event.connection);
    if (it == m_byConnection.cend())
        return;
    Entry& entry = m_records.at(*it);
    goOffline(entry);
    endConnection(entry, nameOf(entry.record) + LinkTexts::WentOffline,
                  LinkTexts::NoteDown + QString::number(entry.record.ID) + LinkTexts::NoteOut +
                      noteTime(entry.record.outtime) + LinkTexts::NoteEnd);
    emit rigOffline(entry.record.key);
    expireIfNameless(entry.record.key);
}

void RigRegistry::expireIfNameless(RigKey key)
{
    // A row that never learnt who its rig is cannot be found again when the
    // rig comes back: kept, every such connection would leave a row for good.
    const auto it = m_records.find(key);
    if (it == m_records.end() || !it->second.awaitingIdentity || it->second.record.online)
        return;
    erase(key);
    emit rigRemoved(key);
}

void RigRegistry::say(Entry& entry, bool runLog, const QString& text)
{
    if (holding(entry)) {
        entry.held.append({runLog, text});
    } else if (runLog) {
        emit logEntry(text);
    } else {
        emit logNote(text);
    }
}

void RigRegistry::settle(Entry& entry)
{
    // A proven row may hold lines too: those of a nameless row that turned out to be it.
    const bool due = entry.proven || entry.record.onlineSince.secsTo(m_clock.now()) >= m_provenSeconds;
    if (entry.awaitingIdentity || !entry.record.online || !due)
        return;
    writeHeld(entry);
}

void RigRegistry::writeHeld(Entry& entry)
{
    entry.proven = true;
    for (const auto& [runLog, text] : std::exchange(entry.held, {})) {
        if (runLog)
            emit logEntry(text);
        else
            emit logNote(text);
    }
}

void RigRegistry::endConnection(Entry& entry, const QString& offlineLine, const QString& offlineNote)
{
    if (!holding(entry)) {
        emit logEntry(offlineLine);
        if (!offlineNote.isEmpty())
            emit logNote(offlineNote);
        return;
    }
    // A flood of short connections would push the operator's history out of
    // the run log: these are counted, not written.
    entry.held.clear();
    countInvalid(entry.record.IP, !entry.awaitingIdentity);
}

void RigRegistry::countInvalid(const QString& ip, bool brief)
{
    if (m_invalid.isEmpty() && m_brief.isEmpty())
        m_invalidSince = m_clock.now();
    ++(brief ? m_brief : m_invalid)[ip];
    ++m_invalidTotal;
}

void RigRegistry::reportInvalid(bool always)
{
    if ((m_invalid.isEmpty() && m_brief.isEmpty()) ||
        (!always && m_invalidSince.secsTo(m_clock.now()) < InvalidSummarySeconds))
        return;
    for (auto it = m_invalid.cbegin(); it != m_invalid.cend(); ++it)
        emit logEntry(LinkTexts::InvalidConnections.arg(it.key()).arg(it.value()));
    for (auto it = m_brief.cbegin(); it != m_brief.cend(); ++it)
        emit logEntry(LinkTexts::BriefConnections.arg(it.key()).arg(m_provenSeconds).arg(it.value()));
    m_invalid.clear();
    m_brief.clear();
}

// ---------------------------------------------------------------------------
// Records

RigRegistry::Entry* RigRegistry::attach(ConnectionId connection, const Pending& pending,
                                        const StatusReport& report)
{
    const QString hardware = m_hardwareIdentity && m_lookup ? m_lookup(pending.ip) : QString();
    const QString pcid = report.value(StatusField::Pcid).value_or(QString());
    const QString up = LinkTexts::NoteUp;
    Entry* entry = nullptr;
    const RigKey old = findOffline(hardware, pcid);
    const bool created = old == 0;
    // A row without identity goes when its connection does: only rigs that
    // stay count against their address.
    const bool identified = !hardware.isEmpty() || !pcid.isEmpty();
    if (created && identified && !newRigAllowed(pending.ip)) {
        ++m_budgetRefusals;
        emit closeConnectionRequested(connection);
        return nullptr;
    }
    if (created && m_records.size() >= std::size_t(MaxRigs) && !evictOne()) {
        // Rows for whatever connects would fill memory; the rig is told to go
        // and comes back once the operator has made room.
        if (!m_fullNoted) {
            m_fullNoted = true;
            emit logEntry(LinkTexts::RegistryFull.arg(MaxRigs));
        }
        emit closeConnectionRequested(connection);
        return nullptr;
    }
    if (created && identified)
        countNewRig(pending.ip);
    if (!created) {
        entry = &m_records.at(old);
        say(*entry, false, up + QString::number(pending.id) + LinkTexts::NoteEnd);
        say(*entry, false,
            up + QString::number(entry->record.ID) + LinkTexts::NoteNewId + QString::number(pending.id) +
                LinkTexts::NoteEnd);
    } else {
        const RigKey key = m_nextKey++;
        entry = &m_records[key];
        entry->record.key = key;
        entry->awaitingIdentity = hardware.isEmpty() && pcid.isEmpty();
        m_order.push_back(key);
        say(*entry, false, up + QString::number(pending.id) + LinkTexts::NoteEnd);
        QString note = up + QString::number(pending.id) + LinkTexts::NoteEnd + LinkTexts::NoteNoHistory;
        // Two live connections claim one rig (a copied agent): both stay, each on its own row.
        if (!pcid.isEmpty() && hasOnline(pcid))
            note += LinkTexts::NoteDuplicateIdentity + pcid;
        say(*entry, false, note);
    }
    markOnline(*entry);
    RigRecord& record = entry->record;
    record.ID = pending.id;
    record.handle = connection;
    record.IP = pending.ip;
    record.onlineSince = pending.since;
    record.online = true;
    if (!hardware.isEmpty() && record.hardwareAddress != hardware) {
        if (!record.hardwareAddress.isEmpty())
            m_byHardware.remove(record.hardwareAddress, record.key);
        record.hardwareAddress = hardware;
        m_byHardware.insert(hardware, record.key);
    }
    m_byConnection.insert(connection, record.key);
    ++m_onlineCount;
    const RigState next = fillReport(*entry, report);
    if (created)
        emit rigAdded(record.key);
    say(*entry, true, LinkTexts::MinerLabel + nameOf(record) + LinkTexts::CameOnline);
    setState(*entry, next);
    settle(*entry);
    emit rigOnline(record.key);
    return entry;
}

RigRegistry::Entry& RigRegistry::takeOver(Entry& temporary, RigKey old)
{
    Entry& entry = m_records.at(old);
    markOnline(entry);
    // The temporary row's time online and reports are this rig's too.
    entry.onlineSince = temporary.onlineSince;
    entry.reports += temporary.reports;
    RigRecord& record = entry.record;
    const RigRecord& from = temporary.record;
    for (Text field : Reported) {
        if (!(from.*field).isEmpty())
            record.*field = from.*field;
    }
    record.config.takeFilled(from.config);
    readGpus(record);
    // The temporary row's lines are this rig's, held as long as its own would be.
    entry.held = std::exchange(temporary.held, {});
    say(entry, false,
        LinkTexts::NoteUp + QString::number(record.ID) + LinkTexts::NoteNewId + QString::number(from.ID) +
            LinkTexts::NoteEnd);
    record.ID = from.ID;
    record.handle = from.handle;
    record.IP = from.IP;
    record.time = from.time;
    record.onlineSince = from.onlineSince;
    record.online = true;
    recount(entry);
    m_byConnection.insert(from.handle, old);
    setState(entry, from.state);
    // The temporary record stood for this rig: it leaves without an offline event.
    const RigKey temporaryKey = from.key;
    erase(temporaryKey); // `temporary` and `from` are gone from here on
    emit rigRemoved(temporaryKey);
    emit rigOnline(old);
    return entry;
}

void RigRegistry::applyReport(Entry& entry, const StatusReport& report)
{
    setState(entry, fillReport(entry, report));
    touch(entry);
}

RigState RigRegistry::fillReport(Entry& entry, const StatusReport& report)
{
    RigRecord& record = entry.record;
    assign(record.miner, report, StatusField::Miner);
    assign(record.speed, report, StatusField::Speed);
    assign(record.Shares, report, StatusField::Shares);
    assign(record.Rejected, report, StatusField::Rejected);
    assign(record.newtime, report, StatusField::Newtime);
    assign(record.delay, report, StatusField::Delay);
    const bool gpuChanged = assign(record.GPU, report, StatusField::Gpu);
    if (assign(record.coin, report, StatusField::Coin) || gpuChanged)
        readGpus(record);
    assign(record.card, report, StatusField::Card);
    assign(record.version, report, StatusField::Version);
    ++entry.reports;
    if (const QUtf8StringView pcid = rawValue(report, StatusField::Pcid);
        !pcid.isEmpty() && !sameText(record.pcid, pcid))
        setPcid(record, pcid.toString());
    record.time = m_clock.now();
    recount(entry);

    // "dklj" from a rig that is talking to us is nonsense, and a word this
    // monitor does not know says nothing: both leave the state alone.
    const QAnyStringView code = rawValue(report, StatusField::Code);
    const bool codeCounts = report.has(StatusField::Code) && isRigStateCode(code) && code != u"dklj";
    if (codeCounts && !code.isEmpty())
        return rigStateFromCode(code);
    // Disconnected here means the record has just taken a new connection.
    const RigState state = record.state;
    if (codeCounts || state == RigState::Online || state == RigState::WaitingData ||
        state == RigState::Disconnected)
        return record.hasFigures() ? RigState::Mining : RigState::WaitingData;
    return state;
}

void RigRegistry::setState(Entry& entry, RigState state)
{
    RigRecord& record = entry.record;
    const RigState previous = record.state;
    if (previous == state)
        return;
    record.state = state;
    touch(entry);
    emit rigStateChanged(record.key, previous, state);
    if (state == RigState::Stopped)
        say(entry, true, LinkTexts::MinerLabel + nameOf(record) + LinkTexts::StoppedMining);
}

void RigRegistry::goOffline(Entry& entry)
{
    RigRecord& record = entry.record;
    m_byConnection.remove(record.handle);
    record.online = false;
    record.handle = 0;
    record.outtime = m_clock.now();
    --m_onlineCount;
    recount(entry);
    setState(entry, RigState::Disconnected);
    touch(entry);
    if (entry.onlineSince.isValid())
        entry.onlineMs += std::max<qint64>(entry.onlineSince.msecsTo(record.outtime), 0);
    rank(entry);
}

void RigRegistry::markOnline(Entry& entry)
{
    unrank(entry);
    entry.onlineSince = m_clock.now();
    entry.record.silent = false;
}

void RigRegistry::rank(Entry& entry)
{
    if (entry.ranked || entry.record.online || entry.onlineMs >= KeptOnlineMs)
        return;
    entry.rank = {entry.onlineMs, entry.reports, entry.record.time.toMSecsSinceEpoch(), entry.record.key};
    entry.ranked = true;
    m_ranked.insert(entry.rank);
}

void RigRegistry::unrank(Entry& entry)
{
    if (!entry.ranked)
        return;
    entry.ranked = false;
    m_ranked.erase(entry.rank);
}

bool RigRegistry::evictOne()
{
    if (m_ranked.empty())
        return false;
    const RigKey key = std::get<3>(*m_ranked.begin());
    const QString& ip = m_records.at(key).record.IP;
    if (m_evictedFrom.contains(ip) || m_evictedFrom.size() < CountedAddresses)
        ++m_evictedFrom[ip];
    if (m_evictedInEpisode++ == 0)
        m_episodeSince = m_clock.now();
    ++m_evictedRows;
    // Said once for the episode (noteEvictions), not once per row.
    erase(key);
    emit rigRemoved(key);
    return true;
}

void RigRegistry::noteEvictions()
{
    // An episode ends at the first check that finds no new eviction, or after an hour.
    const bool ongoing = m_evictedRows != m_evictedAtCheck;
    m_evictedAtCheck = m_evictedRows;
    if (m_evictedInEpisode == 0 || (ongoing && m_episodeSince.msecsTo(m_clock.now()) < HourMs))
        return;
    QList<std::pair<int, QString>> from;
    int named = 0;
    for (auto it = m_evictedFrom.cbegin(); it != m_evictedFrom.cend(); ++it) {
        from.append({it.value(), it.key()});
        named += it.value();
    }
    std::sort(from.begin(), from.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QStringList parts;
    for (qsizetype i = 0; i < std::min(from.size(), NamedAddresses); ++i)
        parts.append(LinkTexts::RowsEvictedFrom.arg(from[i].second).arg(from[i].first));
    // Addresses beyond those counted are told as one more.
    const qsizetype others = from.size() - NamedAddresses + (named < m_evictedInEpisode ? 1 : 0);
    if (others > 0)
        parts.append(LinkTexts::RowsEvictedMore.arg(others));
    emit logEntry(LinkTexts::RowsEvicted.arg(m_evictedInEpisode).arg(parts.join(QStringLiteral("，"))));
    m_evictedFrom.clear();
    m_evictedInEpisode = 0;
}

bool RigRegistry::newRigAllowed(const QString& ip)
{
    const auto it = m_budgets.find(ip);
    if (it == m_budgets.end() || it->since.msecsTo(m_clock.now()) >= HourMs || it->created < m_newRigsPerHour)
        return true;
    if (!it->noted) {
        it->noted = true;
        emit logEntry(LinkTexts::NewRigBudget.arg(ip)
                          .arg(m_newRigsPerHour)
                          .arg(SettingKeys::NewRigsPerAddressPerHour.section,
                               SettingKeys::NewRigsPerAddressPerHour.key));
    }
    return false;
}

void RigRegistry::countNewRig(const QString& ip)
{
    const QDateTime now = m_clock.now();
    if (m_budgets.size() >= MaxBudgetAddresses && !m_budgets.contains(ip)) {
        m_budgets.removeIf([&](QHash<QString, AddressBudget>::iterator item) {
            return item->since.msecsTo(now) >= HourMs || item->created < m_newRigsPerHour;
        });
    }
    AddressBudget& budget = m_budgets[ip];
    if (!budget.since.isValid() || budget.since.msecsTo(now) >= HourMs)
        budget = AddressBudget{now, 0, false};
    ++budget.created;
}

RigKey RigRegistry::findOffline(const QString& hardware, const QString& pcid) const
{
    // Of several offline rows of one rig (left by a duplicate agent, say), the
    // one that heard from it last.
    RigKey best = 0;
    const auto consider = [&](RigKey key) {
        if (best == 0 || m_records.at(key).record.time > m_records.at(best).record.time)
            best = key;
    };
    if (!hardware.isEmpty()) {
        for (auto [it, end] = m_byHardware.equal_range(hardware); it != end; ++it) {
            if (!m_records.at(*it).record.online)
                consider(*it);
        }
        if (best != 0)
            return best;
    }
    if (!pcid.isEmpty()) {
        for (auto [it, end] = m_byPcid.equal_range(pcid); it != end; ++it) {
            const RigRecord& record = m_records.at(*it).record;
            // A record known by another hardware address is another computer
            // with a copied pcid (diskless farms boot one image on many rigs).
            const bool sameMachine =
                hardware.isEmpty() || record.hardwareAddress.isEmpty() || record.hardwareAddress == hardware;
            if (!record.online && sameMachine)
                consider(*it);
        }
    }
    return best;
}

bool RigRegistry::hasOnline(const QString& pcid) const
{
    for (auto [it, end] = m_byPcid.equal_range(pcid); it != end; ++it) {
        if (m_records.at(*it).record.online)
            return true;
    }
    return false;
}

void RigRegistry::setPcid(RigRecord& record, const QString& pcid)
{
    if (record.pcid == pcid)
        return;
    if (!record.pcid.isEmpty())
        m_byPcid.remove(record.pcid, record.key);
    record.pcid = pcid;
    m_byPcid.insert(pcid, record.key);
}

void RigRegistry::erase(RigKey key)
{
    if (m_records.find(key) == m_records.end())
        return;
    forget(key);
    m_order.erase(std::find(m_order.begin(), m_order.end(), key));
    if (m_records.size() < std::size_t(MaxRigs))
        m_fullNoted = false;
}

void RigRegistry::forget(RigKey key)
{
    const auto it = m_records.find(key);
    uncount(it->second);
    unrank(it->second);
    const RigRecord& record = it->second.record;
    if (!record.pcid.isEmpty())
        m_byPcid.remove(record.pcid, key);
    if (!record.hardwareAddress.isEmpty())
        m_byHardware.remove(record.hardwareAddress, key);
    if (record.handle != 0 && m_byConnection.value(record.handle) == key)
        m_byConnection.remove(record.handle);
    m_records.erase(it);
}

QString RigRegistry::nameOf(const RigRecord& record) const
{
    return record.miner.isEmpty() ? record.IP : record.miner;
}

// ---------------------------------------------------------------------------
// Operator and timer

QList<RigKey> RigRegistry::checkSilence()
{
    beginChange();
    const QDateTime now = m_clock.now();
    reportInvalid(false);
    QList<RigKey> silent;
    for (const RigKey key : m_order) {
        Entry& entry = m_records.at(key);
        settle(entry);
        if (entry.record.online && entry.record.time.msecsTo(now) > SilenceMs)
            silent.append(key);
    }
    for (const RigKey key : silent) {
        Entry& entry = m_records.at(key);
        const ConnectionId connection = entry.record.handle;
        goOffline(entry);
        entry.record.silent = true;
        endConnection(entry, LinkTexts::MinerLabel + nameOf(entry.record) + LinkTexts::SilentThreeMinutes);
        emit rigSilent(key);
        // Closing makes the agent connect anew; its events for the old connection are ignored.
        ++m_silenceCloses;
        emit closeConnectionRequested(connection);
        expireIfNameless(key);
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->since.msecsTo(now) > SilenceMs) {
            emit logNote(LinkTexts::NoteDown + QString::number(it->id) + LinkTexts::NoteOut + noteTime(now) +
                         LinkTexts::NoteEnd + LinkTexts::NoteNeverSpoke);
            ++m_silenceCloses;
            emit closeConnectionRequested(it.key());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    noteEvictions();
    m_budgets.removeIf(
        [&](QHash<QString, AddressBudget>::iterator item) { return item->since.msecsTo(now) >= HourMs; });
    endChange();
    return silent;
}

void RigRegistry::markAllOffline()
{
    beginChange();
    m_pending.clear();
    QList<RigKey> nameless;
    for (const RigKey key : m_order) {
        Entry& entry = m_records.at(key);
        if (!entry.record.online)
            continue;
        goOffline(entry);
        emit rigOffline(key);
        if (entry.awaitingIdentity) {
            nameless.append(key);
        } else if (!entry.proven) {
            // The operator ended the connection, not the rig: its lines are told.
            writeHeld(entry);
        }
    }
    for (const RigKey key : nameless)
        expireIfNameless(key);
    // The service stops: what was counted is told now, not lost.
    reportInvalid(true);
    endChange();
}

bool RigRegistry::remove(RigKey key)
{
    return !remove(QList<RigKey>{key}).isEmpty();
}

QList<RigKey> RigRegistry::remove(const QList<RigKey>& keys)
{
    QList<RigKey> removed;
    QSet<RigKey> gone;
    for (const RigKey key : keys) {
        const auto it = m_records.find(key);
        if (it == m_records.end() || it->second.record.online)
            continue;
        const int id = it->second.record.ID;
        forget(key);
        gone.insert(key);
        removed.append(key);
        emit logNote(LinkTexts::NoteDel + QString::number(id) + LinkTexts::NoteEnd);
    }
    if (removed.isEmpty())
        return removed;
    std::erase_if(m_order, [&gone](RigKey key) { return gone.contains(key); });
    m_fullNoted = false;
    for (const RigKey key : removed)
        emit rigRemoved(key);
    return removed;
}

// ---------------------------------------------------------------------------
// Queries

const RigRecord* RigRegistry::find(RigKey key) const
{
    const auto it = m_records.find(key);
    return it == m_records.end() ? nullptr : &it->second.record;
}

const RigRecord* RigRegistry::findByConnection(ConnectionId connection) const
{
    const auto it = m_byConnection.constFind(connection);
    return it == m_byConnection.cend() ? nullptr : find(*it);
}

QMap<QString, double> RigRegistry::totalsByCoin() const
{
    QMap<QString, double> totals;
    for (auto it = m_totals.cbegin(); it != m_totals.cend(); ++it)
        totals.insert(it.key(), it->sum);
    return totals;
}

// The totals follow each rig's share as it changes, so that reading them
// costs the number of coins, not of rigs.
void RigRegistry::recount(Entry& entry)
{
    const RigRecord& record = entry.record;
    // A dual-mining rig may name both coins; its figure counts for the main one.
    QStringView coin(record.coin);
    if (const qsizetype bar = coin.indexOf(u'|'); bar >= 0)
        coin = coin.first(bar);
    const bool counts = record.online && !coin.isEmpty();
    const double rate = counts ? hashrate(record.speed) : 0.0;
    if (counts == entry.counted && rate == entry.countedRate && (!counts || coin == entry.countedCoin))
        return;
    uncount(entry);
    if (!counts)
        return;
    if (coin != entry.countedCoin)
        entry.countedCoin = coin.toString();
    CoinTotal& total = m_totals[entry.countedCoin];
    total.sum += rate;
    ++total.rigs;
    entry.counted = true;
    entry.countedRate = rate;
}

void RigRegistry::uncount(Entry& entry)
{
    if (!entry.counted)
        return;
    entry.counted = false;
    const auto it = m_totals.find(entry.countedCoin);
    if (--it->rigs == 0)
        m_totals.erase(it); // exactly nothing, whatever rounding the sums took
    else
        it->sum -= entry.countedRate;
}
