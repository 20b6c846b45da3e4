/*
 * Sums the registry's hashrates per coin, formats them as text and keeps a cached copy for
 * display. Registry signals lead to schedule(), which starts a one-shot timer; its timeout runs
 * refreshNow(), which stores the new figures and emits changed(). The getters read only this
 * cache, so they can trail the registry by about RefreshMs.
 */
#include "riglink/farmtotals.h"

#include "riglink/coinunits.h"
#include "riglink/rigregistry.h"

#include <cmath>

namespace StatusTotals {

const QList<CoinPanel>& coinPanels()
{
    static const QList<CoinPanel> panels = [] {
        QList<CoinPanel> out;
        for (const CoinUnit& known : MainCoinUnits)
            out.append({QString::fromUtf16(known.coin), QString::fromUtf16(known.unit)});
        return out;
    }();
    return panels;
}

QString formatNumber(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return QStringLiteral("0");
    // 12.50 becomes "12.5"; 100.00 shrinks to "100.", where the point shields the integer's own
    // zeros; 0.004 rounds to 0.00 and ends as "0".
    QString text = QString::number(value, 'f', 2);
    // Drop the zeros a fixed two decimals leave behind, then a bare point.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString hashrateText(double value, const QString& unit)
{
    return formatNumber(value) + u' ' + unit;
}

QMap<QString, double> totalsByCoin(const RigRegistry& registry)
{
    QMap<QString, double> totals;
    // Keys that differ only in case or outer blanks merge here, hence the += below.
    const QMap<QString, double> byCoin = registry.totalsByCoin();
    for (auto it = byCoin.cbegin(); it != byCoin.cend(); ++it) {
        // Rigs may write the coin in any case or with blanks around it.
        if (std::isfinite(it.value()) && it.value() > 0)
            totals[it.key().trimmed().toUpper()] += it.value();
    }
    return totals;
}

} // namespace StatusTotals

FarmTotals::FarmTotals(const RigRegistry& registry, QObject* parent) : QObject(parent), m_registry(registry)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(RefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &FarmTotals::refreshNow);
    connect(&registry, &RigRegistry::rigsChanged, this, &FarmTotals::schedule);
    connect(&registry, &RigRegistry::onlineCountChanged, this, &FarmTotals::schedule);
    connect(&registry, &RigRegistry::rigRemoved, this, &FarmTotals::schedule);
    connect(&registry, &RigRegistry::rigOffline, this, &FarmTotals::schedule);
    // Fills the cache at once; nobody can be connected to changed() yet, so a new listener reads
    // the getters itself.
    refreshNow();
}

QString FarmTotals::totalText(const CoinPanel& panel) const
{
    return StatusTotals::hashrateText(total(panel.coin), panel.unit);
}

void FarmTotals::schedule()
{
    // A running timer is left alone: restarting it on each signal would postpone the refresh while
    // rigs keep reporting.
    if (!m_timer.isActive())
        m_timer.start();
}

void FarmTotals::refreshNow()
{
    m_timer.stop();
    const QMap<QString, double> totals = StatusTotals::totalsByCoin(m_registry);
    const int online = m_registry.onlineCount();
    if (online == m_online && totals == m_totals)
        return;
    // Stored before the signal, so that slots calling the getters see the new figures.
    m_online = online;
    m_totals = totals;
    emit changed();
}
