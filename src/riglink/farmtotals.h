#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class RigRegistry;

// One coin of the status bar: its name and the unit of its hashrate.
struct CoinPanel {
    QString coin;
    QString unit;
};

// The farm's figures as the status bar shows them: rigs online and the
// hashrate per coin, counting online rigs only. They depend on the registry
// alone, so the status bar and the push service's summary read the same
// figures. Pure functions; the status bar's own words are in console/statustotals.h.
namespace StatusTotals {
// The six coins in the order of their panels.
const QList<CoinPanel>& coinPanels();
// A number with up to two decimals, trailing zeros dropped, never in
// exponent form ("1234.5", "0", "0.33"). Garbage (NaN, infinite, negative)
// reads "0".
QString formatNumber(double value);
// "12.5 Mh/s".
QString hashrateText(double value, const QString& unit);
// The online rigs' hashrate per coin, coin names trimmed and in upper case
// (rigs write them as they like); coins without a positive total are left out.
QMap<QString, double> totalsByCoin(const RigRegistry& registry);
} // namespace StatusTotals

// The farm's totals as the status bar and the tray show them. Follows the
// registry and recomputes at most once per RefreshMs however often rigs
// report, so a farm of ten thousand rigs costs one pass a few times a second.
class FarmTotals : public QObject {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 250;

    explicit FarmTotals(const RigRegistry& registry, QObject* parent = nullptr);

    int onlineCount() const { return m_online; }
    // Total of one coin's online rigs (coin names compare without case).
    double total(const QString& coin) const { return m_totals.value(coin.toUpper(), 0.0); }
    // Panel 2's text and a coin's total panel text ("0 H/s" with none online).
    QString onlineText() const { return QString::number(m_online); }
    QString totalText(const CoinPanel& panel) const;

    // Recomputes now (start-up, and tests that want no wait).
    void refreshNow();

signals:
    // The totals changed; emitted once per refresh, only when something did.
    void changed();

private:
    void schedule();

    const RigRegistry& m_registry;
    QTimer m_timer;
    int m_online = 0;
    QMap<QString, double> m_totals; // coin in upper case -> sum
};
