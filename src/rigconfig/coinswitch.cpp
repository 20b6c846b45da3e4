/*
 * Turns one coin switch request into a checked batch operation. check returns the text of the
 * first rule that fails, items lays the request out as keys and values, and spec wraps items in
 * the encoder that a batch uses for a rig. check and items both read the dual flag through
 * switchesToDual, so dual inputs left over for a coin that cannot mine a second one are neither
 * judged nor sent.
 */
#include "rigconfig/coinswitch.h"

#include "rigconfig/coinswitchtexts.h"
#include "rigconfig/configvalues.h"
#include "rigconfig/walletcheck.h"
#include "riglink/protocol.h"

using namespace Qt::StringLiterals;

namespace CoinSwitch {
namespace {

// Only ETH and ETC mine a second coin; for the others the dual inputs are ignored.
bool switchesToDual(const CoinSwitchRequest& request)
{
    return request.dual && ConfigValues::isDualCapable(request.coin);
}

// The second coin's wallet: LBC and PASC are mined on cc pools with an
// account name; DCR on a wallet pool or a cc pool.
bool isDualWallet(const QString& coin, const QString& wallet)
{
    if (coin == u"SC")
        return WalletCheck::isSecondWallet(coin, wallet);
    if (coin == u"DCR")
        return WalletCheck::isSecondWallet(coin, wallet) || WalletCheck::isPoolAccount(wallet);
    return WalletCheck::isPoolAccount(wallet);
}

} // namespace

QString check(const CoinSwitchRequest& request)
{
    using namespace CoinSwitchTexts;
    if (switchesToDual(request)) {
        if (request.dwallet.isEmpty() || request.weight.isEmpty())
            return DualEmpty;
        if (!ConfigValues::isDualWeight(request.weight))
            return WeightOutOfRange;
    }
    if (request.wallet.isEmpty())
        return WalletEmpty;
    // The card can be left empty because it affects the coin item alone, while the typed texts are
    // the same for all rigs. Standing before the format check, this reports a wallet with a line
    // break as unsendable, not as malformed.
    if (firstUnsendableItem(items(request, {})) >= 0)
        return Unsendable;
    if (!WalletCheck::isMainWallet(request.coin, request.wallet))
        return WalletWrong;
    if (switchesToDual(request) && !isDualWallet(request.dcoin, request.dwallet))
        return DualWalletWrong;
    return {};
}

QList<RecordItem> items(const CoinSwitchRequest& request, const QString& card)
{
    const bool dual = switchesToDual(request);
    // The keys stay the same with dual mining off: ddig is then 0 and the other three dual values
    // are empty.
    return {
        {u"coin"_s, ConfigValues::minerCoin(request.coin, card)},
        {u"pool"_s, request.pool},
        {u"wallet"_s, request.wallet},
        {u"ddig"_s, dual ? u"1"_s : u"0"_s},
        {u"dcoin"_s, dual ? request.dcoin : QString()},
        {u"weight"_s, dual ? request.weight : QString()},
        {u"dwallet"_s, dual ? request.dwallet : QString()},
    };
}

CommandSpec spec(const CoinSwitchRequest& request)
{
    using namespace CoinSwitchTexts;
    // The lambdas hold copies of the request and its coin, so the spec can outlive the caller's
    // request.
    return {
        [request](const RigRecord& rig) {
            // Encoded rig by rig, since the coin item depends on the card. A record that cannot be
            // encoded becomes an empty array.
            return encodeCoinSwitch(items(request, rig.card)).value_or(QByteArray());
        },
        [coin = request.coin](const RigRecord& rig) { return !ConfigValues::coinFitsCard(coin, rig.card); },
        {.title = RefusedTitle,
         .refusal = NvidiaRefusesXmr,
         .refusedSuffix = RigRefused,
         .okSuffix = RigSwitched,
         .failedSuffix = RigFailed,
         .summaryFailed = SummaryFailed}};
}

} // namespace CoinSwitch
