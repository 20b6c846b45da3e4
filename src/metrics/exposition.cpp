#include "metrics/exposition.h"

#include "riglink/coinunits.h"
#include "riglink/linkserver.h"
#include "riglink/rigregistry.h"

#include <QHash>
#include <QMap>

#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Longest label value written, in UTF-16 units, like the table's cells: a rig
// that calls itself 64 KiB long must not make every scrape megabytes longer.
constexpr qsizetype MaxLabelChars = 256;
// Longest value read as a number; longer ones are garbage.
constexpr qsizetype MaxNumberChars = 64;

// The unit label of a coin: the main coins' own, none for any other text.
QByteArray unitOf(const QString& coin)
{
    return unitOfCoin(coin).toUtf8();
}

// Label values for states: ASCII words, stable for queries whatever the display texts say.
const char* stateName(RigState state)
{
    switch (state) {
    case RigState::Online:
        return "connected";
    case RigState::WaitingData:
        return "waiting_data";
    case RigState::Mining:
        return "mining";
    case RigState::Starting:
        return "starting";
    case RigState::WaitingStart:
        return "waiting_start";
    case RigState::Stopped:
        return "stopped";
    case RigState::Disconnected:
        return "disconnected";
    }
    return "unknown";
}

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A label value as the format wants it: backslash, double quote and line
// feed escaped; the output is valid UTF-8 whatever the text holds (a lone
// surrogate becomes U+FFFD), and other control characters show as blanks, as
// in the table, so that no reader meets a raw tab, carriage return or escape.
void appendLabelValue(QByteArray& out, QStringView text)
{
    const bool tooLong = text.size() > MaxLabelChars;
    if (tooLong) {
        text = text.first(MaxLabelChars);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        if (c == u'\\')
            out += "\\\\";
        else if (c == u'"')
            out += "\\\"";
        else if (c == u'\n')
            out += "\\n";
        else if (c < 0x20 || c == 0x7F)
            out += ' ';
        else
            appendUtf8(out, c);
    }
    if (tooLong)
        appendUtf8(out, U'…');
}

void appendNumber(QByteArray& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendNumber(QByteArray& out, quint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// The main-coin part of a "|" value as a number: the rig's figure, or nothing
// when it is not one (garbage, NaN, infinite, negative).
std::optional<double> mainFigure(const QString& value)
{
    QStringView main(value);
    if (const qsizetype bar = main.indexOf(u'|'); bar >= 0)
        main = main.first(bar);
    main = main.trimmed();
    if (main.isEmpty() || main.size() > MaxNumberChars)
        return std::nullopt;
    bool ok = false;
    const double number = main.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return std::nullopt;
    return number;
}

QString mainCoin(const QString& coin)
{
    // A dual-mining rig may name both coins; rigs write them in any case.
    return QStringView(coin).left(coin.indexOf(u'|')).trimmed().toString().toUpper();
}

// The labels of a coin's series: its name as written, and its unit.
QByteArray coinLabels(const QString& coin)
{
    QByteArray labels = "coin=\"";
    appendLabelValue(labels, coin);
    labels += "\",unit=\"";
    labels += unitOf(coin);
    labels += '"';
    return labels;
}

bool isCancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// One rig, read once for all its series.
struct PreparedRig {
    const ScrapedRig* sample;
    QByteArray labels;     // rig="…",ip="…",pcid="…"
    QByteArray coinLabels; // coin="…",unit="…"
    std::optional<double> hashrate;
};

void appendFamily(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void appendSample(QByteArray& out, const char* name, const QByteArray& labels, double value)
{
    out += name;
    out += '{';
    out += labels;
    out += "} ";
    appendNumber(out, value);
    out += '\n';
}

void appendSample(QByteArray& out, const char* name, quint64 value)
{
    out += name;
    out += ' ';
    appendNumber(out, value);
    out += '\n';
}

// HELP texts hold no backslash and no line feed, so they need no escaping.
constexpr char RigsHelp[] = "已知矿机数（在线和离线）";
constexpr char OnlineHelp[] = "在线矿机数";
constexpr char CoinHashrateHelp[] = "在线矿机按币种合计的算力，单位见 unit 标签";
constexpr char RigOnlineHelp[] = "矿机是否在线（1 在线，0 离线）";
constexpr char RigStateHelp[] = "矿机状态，state 标签为状态名";
constexpr char RigHashrateHelp[] = "在线矿机报告的总算力（主币），单位见 unit 标签";
constexpr char RigTemperatureHelp[] = "在线矿机各显卡温度（摄氏度）";
constexpr char LinesHelp[] = "矿机连接收到的数据行数";
constexpr char LongLineHelp[] = "因数据行超过64KB而断开的连接数";
constexpr char SilenceHelp[] = "因三分钟没有数据而断开的连接数";

} // namespace

FarmSnapshot takeSnapshot(const RigRegistry& registry, const LinkServer& link)
{
    FarmSnapshot snapshot;
    snapshot.online = registry.onlineCount();
    snapshot.linesRead = link.linesReceived();
    snapshot.longLineCloses = link.longLineCloses();
    snapshot.silenceCloses = registry.silenceCloses();
    snapshot.rigs.reserve(std::size_t(registry.size()));
    for (const RigKey key : registry.keys()) {
        const RigRecord* record = registry.find(key);
        if (!record)
            continue;
        snapshot.rigs.push_back(sampleOf(*record));
    }
    return snapshot;
}

ScrapedRig sampleOf(const RigRecord& record)
{
    return {record.miner, record.IP,   record.pcid,  record.coin,
            record.speed, record.gpus, record.state, record.online};
}

QByteArray formatExposition(const FarmSnapshot& snapshot, const std::atomic<bool>* cancelled)
{
    // Label sets must not repeat within a series: where two records would
    // write the same one (a copied agent on the same computer), the online
    // one is written, else the first.
    std::vector<PreparedRig> rigs;
    rigs.reserve(snapshot.rigs.size());
    QHash<QByteArray, std::size_t> byLabels;
    byLabels.reserve(qsizetype(snapshot.rigs.size()));
    for (const ScrapedRig& sample : snapshot.rigs) {
        if (isCancelled(cancelled))
            return {};
        PreparedRig rig{&sample, {}, {}, {}};
        rig.labels.reserve(64 + sample.miner.size() + sample.pcid.size());
        rig.labels += "rig=\"";
        appendLabelValue(rig.labels, sample.miner);
        rig.labels += "\",ip=\"";
        appendLabelValue(rig.labels, sample.ip);
        rig.labels += "\",pcid=\"";
        appendLabelValue(rig.labels, sample.pcid);
        rig.labels += '"';
        if (const auto it = byLabels.constFind(rig.labels); it != byLabels.cend()) {
            if (sample.online && !rigs[*it].sample->online)
                rigs[*it].sample = &sample;
            continue;
        }
        byLabels.insert(rig.labels, rigs.size());
        rigs.push_back(std::move(rig));
    }
    // Coin totals are keyed by their labels as written: coins that differ
    // only where the writing blanks or cuts them ("X\x01" and "X\x02", two
    // long names alike in their first 256 characters) make one series, their
    // sum, never two samples with the same labels.
    QMap<QByteArray, double> totals;
    for (const CoinUnit& known : MainCoinUnits)
        totals.insert(coinLabels(QString::fromUtf16(known.coin)), 0.0);
    for (PreparedRig& rig : rigs) {
        if (isCancelled(cancelled))
            return {};
        const ScrapedRig& sample = *rig.sample;
        if (!sample.online)
            continue; // an offline rig's last figures are history, not a reading
        const QString coin = mainCoin(sample.coin);
        rig.hashrate = mainFigure(sample.speed);
        rig.coinLabels = coinLabels(coin);
        if (!coin.isEmpty())
            totals[rig.coinLabels] += rig.hashrate.value_or(0.0);
    }

    QByteArray out;
    out.reserve(qsizetype(2048 + rigs.size() * 400));
    appendFamily(out, "rigmonitor_rigs", "gauge", RigsHelp);
    appendSample(out, "rigmonitor_rigs", quint64(snapshot.rigs.size()));
    appendFamily(out, "rigmonitor_rigs_online", "gauge", OnlineHelp);
    appendSample(out, "rigmonitor_rigs_online", quint64(snapshot.online));

    // The six main coins first, in their usual order; the others after them.
    appendFamily(out, "rigmonitor_coin_hashrate", "gauge", CoinHashrateHelp);
    for (const CoinUnit& known : MainCoinUnits) {
        const QByteArray labels = coinLabels(QString::fromUtf16(known.coin));
        appendSample(out, "rigmonitor_coin_hashrate", labels, totals.take(labels));
    }
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        appendSample(out, "rigmonitor_coin_hashrate", it.key(), it.value());

    appendFamily(out, "rigmonitor_rig_online", "gauge", RigOnlineHelp);
    for (const PreparedRig& rig : rigs)
        appendSample(out, "rigmonitor_rig_online", rig.labels, rig.sample->online ? 1.0 : 0.0);

    appendFamily(out, "rigmonitor_rig_state", "gauge", RigStateHelp);
    for (const PreparedRig& rig : rigs)
        appendSample(out, "rigmonitor_rig_state",
                     rig.labels + ",state=\"" + stateName(rig.sample->state) + '"', 1.0);

    appendFamily(out, "rigmonitor_rig_hashrate", "gauge", RigHashrateHelp);
    for (const PreparedRig& rig : rigs) {
        if (rig.hashrate)
            appendSample(out, "rigmonitor_rig_hashrate", rig.labels + ',' + rig.coinLabels, *rig.hashrate);
    }

    appendFamily(out, "rigmonitor_rig_gpu_temperature_celsius", "gauge", RigTemperatureHelp);
    for (const PreparedRig& rig : rigs) {
        if (!rig.sample->online)
            continue;
        const GpuFigures& gpus = rig.sample->gpus;
        for (qsizetype gpu = 0; gpu < gpus.size(); ++gpu) {
            const GpuNumber& t = gpus[gpu].temperature;
            if (!t.has())
                continue;
            QByteArray labels = rig.labels + ",gpu=\"";
            appendNumber(labels, quint64(gpu));
            labels += '"';
            appendSample(out, "rigmonitor_rig_gpu_temperature_celsius", labels, t.value);
        }
    }

    appendFamily(out, "rigmonitor_link_lines_total", "counter", LinesHelp);
    appendSample(out, "rigmonitor_link_lines_total", snapshot.linesRead);
    appendFamily(out, "rigmonitor_link_long_line_closes_total", "counter", LongLineHelp);
    appendSample(out, "rigmonitor_link_long_line_closes_total", snapshot.longLineCloses);
    appendFamily(out, "rigmonitor_link_silence_closes_total", "counter", SilenceHelp);
    appendSample(out, "rigmonitor_link_silence_closes_total", snapshot.silenceCloses);
    return out;
}
