#include "rigconfig/seniorcheck.h"

#include "rigconfig/seniortexts.h"

using namespace Qt::StringLiterals;

namespace Senior {
namespace {

// What the configuration record cannot carry: "!" ends an item's value, "%"
// starts an item, "}" ends the braced payload and a line break the command.
constexpr QLatin1StringView Uncarriable("!%}\r\n");

bool holdsUncarriable(const QString& entry)
{
    for (const QChar c : entry) {
        if (Uncarriable.contains(c))
            return true;
    }
    return false;
}

QString refusal(SeniorFamily family)
{
    switch (family) {
    case SeniorFamily::ZEC:
        return SeniorTexts::ZecRefused;
    case SeniorFamily::ETH:
        return SeniorTexts::EthRefused;
    case SeniorFamily::XMR:
        return SeniorTexts::XmrRefused;
    }
    return {};
}

} // namespace

bool familyOf(const QString& coin, const QString& card, SeniorFamily* family)
{
    Q_UNUSED(card); // NVIDIA ZEC rigs take the same options as AMD ones
    SeniorFamily found = SeniorFamily::ZEC;
    if (coin == u"ZEC" || coin == u"BTG")
        found = SeniorFamily::ZEC;
    else if (coin == u"ETH" || coin == u"ETC" || coin == u"ETP")
        found = SeniorFamily::ETH;
    else if (coin == u"XMR")
        found = SeniorFamily::XMR;
    else
        return false;
    if (family)
        *family = found;
    return true;
}

const QStringList& refusedOptions(SeniorFamily family)
{
    // Options the rig agent puts on the command line itself, or that would
    // keep the miner from mining for the configured pools.
    static const QStringList zec = {u"-zpool"_s, u"-zwal"_s,      u"-i"_s,  u"-logfile"_s,
                                    u"-tt"_s,    u"-fanmin"_s,    u"-wd"_s, u"-r"_s,
                                    u"-nofee"_s, u"-benchmark"_s, u"-v"_s,  u"-allpools"_s};
    static const QStringList eth = {u"-epool"_s, u"-ewal"_s, u"-eworker"_s,  u"-epsw"_s,  u"-dpsw"_s,
                                    u"-dcoin"_s, u"-esm"_s,  u"-allcoins"_s, u"-erate"_s, u"-estale"_s,
                                    u"-dpool"_s, u"-dwal"_s, u"-ttdcr"_s};
    static const QStringList xmr = {u"-o"_s, u"-u"_s, u"-li"_s, u"-p"_s, u"-colors"_s};
    switch (family) {
    case SeniorFamily::ZEC:
        return zec;
    case SeniorFamily::ETH:
        return eth;
    case SeniorFamily::XMR:
        return xmr;
    }
    return zec;
}

CheckResult check(SeniorFamily family, const QString& entry)
{
    if (holdsUncarriable(entry))
        return {false, SeniorTexts::UncarriableRefused};
    // Words are separated by blanks; an option is a whole word starting with
    // "-", so "-tt" does not catch "-ttli".
    QString words = entry;
    words.replace(u'\t', u' ');
    const QStringList& refused = refusedOptions(family);
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
        if (word.startsWith(u'-') && refused.contains(word))
            return {false, refusal(family)};
    }
    return {true, {}};
}

QString prompt(SeniorFamily family)
{
    switch (family) {
    case SeniorFamily::ZEC:
        return SeniorTexts::ZecPrompt;
    case SeniorFamily::ETH:
        return SeniorTexts::EthPrompt;
    case SeniorFamily::XMR:
        return SeniorTexts::XmrPrompt;
    }
    return {};
}

QString instruction()
{
    return SeniorTexts::Instruction;
}

QString referenceTitle(SeniorFamily family)
{
    switch (family) {
    case SeniorFamily::ZEC:
        return SeniorTexts::ZecReferenceTitle;
    case SeniorFamily::ETH:
        return SeniorTexts::EthReferenceTitle;
    case SeniorFamily::XMR:
        return SeniorTexts::XmrReferenceTitle;
    }
    return {};
}

} // namespace Senior
