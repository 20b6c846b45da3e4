/*
 * Judges the configuration of one rig and adds the verdicts up for a batch. checkRow does not stop
 * at the first error: it runs the wallet, dual, pool and character checks in turn, collects their
 * words for the status and sets a flag or count for each kind. BatchResult::add sums these results
 * and message turns the sums into text. Dual inputs are judged only when the switch is on and the
 * coin can mine a second one.
 */
#include "rigconfig/configcheck.h"

#include "rigconfig/configtexts.h"
#include "rigconfig/configvalues.h"
#include "rigconfig/walletcheck.h"
#include "riglink/commandbatch.h"
#include "riglink/protocol.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace ConfigCheck {
namespace {

// Picks the words only; the caller has already found the wallet wrong. Coins that take an own pool
// share one text.
QString mainWalletText(const QString& coin)
{
    using namespace ConfigTexts;
    if (coin == u"ZEC")
        return ZecWalletWrong;
    if (coin == u"BTG")
        return BtgWalletWrong;
    if (ConfigValues::takesOwnPool(coin))
        return EthWalletWrong;
    if (coin == u"XMR")
        return XmrWalletWrong;
    return WalletWrong;
}

// The dual wallet: a wallet of the second coin, or an account on a cc pool.
// Empty when it passes.
QString dualWalletError(const RigConfig& config)
{
    using namespace ConfigTexts;
    // The pool comes before the coin: on an account pool the field must hold an account name, even
    // if the second coin is SC or DCR.
    if (ConfigValues::isAccountPool(config.dpool))
        return WalletCheck::isPoolAccount(config.dwallet) ? QString() : AccountWrong;
    // A known pool outranks the named coin. With dcoin SC and a pool listed for DCR, the wallet is
    // judged as a DCR wallet.
    QString coin = ConfigValues::dualPoolCoin(config.dpool);
    if (coin.isEmpty())
        coin = config.dcoin; // a pool the lists do not know: judge by the coin
    if (coin == u"SC")
        return WalletCheck::isSecondWallet(coin, config.dwallet) ? QString() : ScWalletWrong;
    if (coin == u"DCR")
        return WalletCheck::isSecondWallet(coin, config.dwallet) ? QString() : DcrWalletWrong;
    // LBC and PASC are mined on cc pools only, with an account name.
    return WalletCheck::isPoolAccount(config.dwallet) ? QString() : AccountWrong;
}

} // namespace

bool isOwnPoolAddress(const QString& address)
{
    const QString text = address.trimmed();
    // Blanks are refused rather than trimmed away, because the configuration would go out with
    // them.
    if (text.isEmpty() || text != address || text.contains(u' '))
        return false;
    // Without a scheme "host:port" would read as scheme "host".
    const QUrl url = QUrl(text.contains(u"://") ? text : u"stratum+tcp://"_s + text, QUrl::StrictMode);
    // A missing port reads as -1 and fails the lower bound: "host:4444" passes, "host" does not. A
    // lone slash after the port is accepted, a longer path is not.
    return url.isValid() && !url.host().isEmpty() && url.port() >= 1 && url.port() <= 65535 &&
           (url.path().isEmpty() || url.path() == u"/");
}

RowResult checkRow(const QString& coin, const QString& /*card*/, const RigConfig& config)
{
    using namespace ConfigTexts;
    RowResult result;
    QStringList words;

    if (WalletCheck::isMainWallet(coin, config.wallet)) {
        words << WalletOk;
    } else {
        ++result.walletErrors;
        words << mainWalletText(coin);
    }
    if (switchIsOn(config.ddig) && ConfigValues::isDualCapable(coin)) {
        if (const QString error = dualWalletError(config); !error.isEmpty()) {
            ++result.walletErrors;
            words << error;
        }
        // An empty weight passes, since ConfigSend::commandFor puts the default in its place.
        if (!config.weight.isEmpty() && !ConfigValues::isDualWeight(config.weight)) {
            result.weightWrong = true;
            words << WeightWrong;
        }
    }
    // A pool from the coin's list adds no word to the status. Anything else is taken as an own
    // address and gets a word either way.
    if (ConfigValues::takesOwnPool(coin) && !ConfigValues::pools(coin).contains(config.mpool)) {
        result.poolWrong = !isOwnPoolAddress(config.mpool);
        words << (result.poolWrong ? OwnPoolWrong : OwnPoolOk);
    }
    if (firstUnsendableItem(config.items()) >= 0) {
        result.unsendable = true;
        words << Unsendable;
    }
    result.walletWrong = result.walletErrors > 0;
    result.status = words.join(StatusSeparator);
    return result;
}

void BatchResult::add(const RowResult& row)
{
    // A row can add 2 here, one for each wallet, so this sum may exceed the number of rigs; the
    // other kinds add at most 1 a row.
    wrongWallets += row.walletErrors;
    wrongPools += row.poolWrong ? 1 : 0;
    wrongWeights += row.weightWrong ? 1 : 0;
    unsendable += row.unsendable ? 1 : 0;
}

QString BatchResult::message() const
{
    using namespace ConfigTexts;
    QStringList lines;
    // Kinds with a count of zero get no line, so a batch without errors yields an empty message.
    const auto line = [&lines](int count, const QString& prefix) {
        if (count > 0)
            lines << prefix + QString::number(count) + WrongEnd;
    };
    line(wrongWallets, WrongWallets);
    line(wrongPools, WrongPools);
    line(wrongWeights, WrongWeights);
    line(unsendable, WrongCharacters);
    return lines.join(u'\n');
}

} // namespace ConfigCheck
