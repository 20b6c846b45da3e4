/*
 * Builds the addresses that report the farm and its rigs, with the data carried as query items.
 * RigUpload::of first flattens a registry record into the values to send. rig and summary each put
 * their items in a fixed order, and both leave the joining and encoding to withQuery.
 */
#include "alarms/uploadqueries.h"

#include "riglink/farmtotals.h"
#include "riglink/rigregistry.h"

#include <QUrl>

namespace {

// What status= says about a rig.
const QString Online = QStringLiteral("online");
const QString Offline = QStringLiteral("offline");
const QString Silent = QStringLiteral("silent");

} // namespace

RigUpload RigUpload::of(const RigRecord& rig, bool silent)
{
    // The silent flag matters only for a rig that is not online: an online rig is reported as
    // online even when the flag is set.
    const QString& status = rig.online ? Online : silent ? Silent : Offline;
    // The values are matched by position. Two strings swapped here would still compile, and each
    // would be sent under the other's key.
    return {rig.pcid,  status,   rig.GPU,     rig.speed, rig.Shares,      rig.Rejected,      rig.newtime,
            rig.delay, rig.coin, rig.version, rig.card,  rig.config.pool, rig.config.ddpool, rig.miner};
}

namespace UploadQueries {

QString withQuery(const QString& address, const Items& items)
{
    QString out = address;
    // A fragment ends what is sent; the query goes before it.
    if (const qsizetype hash = out.indexOf(u'#'); hash >= 0)
        out.truncate(hash);
    // Leaves the address ready for the first item: a/b becomes a/b?, a/b?k=1 becomes a/b?k=1&, and
    // an address that already ends in ? or & stays as it is.
    if (!out.contains(u'?'))
        out += u'?';
    else if (!out.endsWith(u'?') && !out.endsWith(u'&'))
        out += u'&';
    bool first = true;
    for (const auto& [key, value] : items) {
        if (!first)
            out += u'&';
        first = false;
        out += key;
        out += u'=';
        // Encoding keeps a value from starting an item of its own: x&y is sent as x%26y. The
        // result is plain ASCII, so fromLatin1 loses nothing. Keys are appended unencoded and must
        // already be fit for a query.
        out += QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

QString summary(const QString& address, const QString& code, const RigRegistry& registry)
{
    Items items{{QStringLiteral("code"), code},
                {QStringLiteral("miner"), QString::number(registry.onlineCount())}};
    const QMap<QString, double> totals = StatusTotals::totalsByCoin(registry);
    // The panels decide which coins are sent and in what order. A coin without an entry in totals
    // yields 0.0 from value(), so its item is still sent.
    for (const CoinPanel& panel : StatusTotals::coinPanels())
        items.append({panel.coin, StatusTotals::formatNumber(totals.value(panel.coin))});
    return withQuery(address, items);
}

QString rig(const QString& address, const QString& code, const RigUpload& rig)
{
    return withQuery(address, {
                                  {QStringLiteral("code"), code},
                                  {QStringLiteral("pcid"), rig.pcid},
                                  {QStringLiteral("status"), rig.status},
                                  {QStringLiteral("GPU"), rig.GPU},
                                  {QStringLiteral("speed"), rig.speed},
                                  {QStringLiteral("Shares"), rig.Shares},
                                  {QStringLiteral("Rejected"), rig.Rejected},
                                  {QStringLiteral("newtime"), rig.newtime},
                                  {QStringLiteral("delay"), rig.delay},
                                  {QStringLiteral("coin"), rig.coin},
                                  {QStringLiteral("version"), rig.version},
                                  {QStringLiteral("card"), rig.card},
                                  {QStringLiteral("pool"), rig.pool},
                                  {QStringLiteral("ddpool"), rig.ddpool},
                                  {QStringLiteral("miner"), rig.miner},
                              });
}

} // namespace UploadQueries
