/*
 * Turns registry data into the addresses of the status uploads. RigUpload::of() flattens a rig's
 * record into the strings a round keeps, and rig() later pairs them with their keys; summary()
 * reads the registry directly when it is called. Both builders leave the joining and encoding to
 * PushRequests::withQuery(), so the values are passed raw here.
 */
#include "push/uploadqueries.h"

#include "push/pushrequests.h"

#include "riglink/farmtotals.h"
#include "riglink/rigregistry.h"

namespace {

// What status= says about a rig.
const QString Online = QStringLiteral("online");
const QString Offline = QStringLiteral("offline");
const QString Silent = QStringLiteral("silent");

} // namespace

RigUpload RigUpload::of(const RigRecord& rig, bool silent)
{
    // Online wins over the silent flag; the flag only tells apart two kinds of rigs that are not
    // online.
    const QString& status = rig.online ? Online : silent ? Silent : Offline;
    // Filled by position in the order RigUpload declares its members. All of them are QString, so
    // a swapped pair would still compile and send values under the wrong keys; change both lists
    // together.
    return {rig.pcid,  status,   rig.GPU,     rig.speed, rig.Shares,      rig.Rejected,      rig.newtime,
            rig.delay, rig.coin, rig.version, rig.card,  rig.config.pool, rig.config.ddpool, rig.miner};
}

namespace UploadQueries {

QString summary(const QString& address, const QString& code, const RigRegistry& registry)
{
    PushRequests::QueryItems items{{QStringLiteral("code"), code},
                                   {QStringLiteral("miner"), QString::number(registry.onlineCount())}};
    const QMap<QString, double> totals = StatusTotals::totalsByCoin(registry);
    // The panels decide which coins are sent, not the totals: a panel's coin without an entry in
    // the map goes out as value()'s default of 0, and a total without a panel is left out.
    for (const CoinPanel& panel : StatusTotals::coinPanels())
        items.append({panel.coin, StatusTotals::formatNumber(totals.value(panel.coin))});
    return PushRequests::withQuery(address, items);
}

QString rig(const QString& address, const QString& code, const RigUpload& rig)
{
    // The keys are case-sensitive text of the request, with GPU, Shares and Rejected capitalised
    // unlike the rest; renaming a member of RigUpload must not change them.
    return PushRequests::withQuery(address, {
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
