/*
 * Builds the plain text that explains a miner family's advanced options to the operator. A family
 * selects an ordered list of option names, each name is looked up in one description table shared
 * by the families, and the result is laid out as tab-indented paragraphs joined into a single
 * string. Notes are attached while the text is assembled, because they depend on the family and on
 * the list of refused options, not on the description. An option therefore appears only if a
 * family's list names it, and it reads properly only if the table describes it too.
 */
#include "rigconfig/seniorcheck.h"

#include "rigconfig/seniortexts.h"

#include <QHash>

using namespace Qt::StringLiterals;

// The reference window's text: one paragraph per option, the name, a tab and
// what it does; further lines start with a tab. Every description is ours.
namespace {

// What each option does, by name; "\n" starts a further line.
const QHash<QString, QString>& descriptions()
{
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid. The table has no order of its own; the order seen in the window comes from
    // optionsOf. A description holds no tab, since referenceText adds the tab after the name and
    // after each "\n".
    static const QHash<QString, QString> table = {
        {u"-di"_s, u"GPUs to mine on, by their index (0 is the first card).\n"
                   u"Without it every card mines."_s},
        {u"-ftime"_s, u"Restart the miner when no share has been found for this many minutes."_s},
        {u"-retrydelay"_s, u"Seconds to wait before connecting to the pool again after losing it."_s},
        {u"-dbg"_s, u"How much the miner writes to its debug log; a higher level writes more."_s},
        {u"-li"_s, u"Intensity limit: holds the GPU load back so the desktop stays responsive.\n"
                   u"Mining gets slower the more it is limited."_s},
        {u"-lidag"_s, u"Intensity while the DAG is being built; lower it if cards fail at start."_s},
        {u"-tt"_s, u"Target temperature of the cards in degrees C; the fans are driven to hold it."_s},
        {u"-ttdcr"_s, u"Above this temperature in degrees C the second coin's intensity is lowered."_s},
        {u"-ttli"_s, u"Throttle temperature in degrees C: above it the miner lowers its intensity\n"
                     u"until the card cools down."_s},
        {u"-tstop"_s, u"Stop mining on a card that reaches this temperature in degrees C."_s},
        {u"-fanmax"_s, u"Highest fan speed the miner may set, in percent."_s},
        {u"-fanmin"_s, u"Lowest fan speed the miner may set, in percent."_s},
        {u"-cclock"_s, u"Core clock of the cards in MHz."_s},
        {u"-mclock"_s, u"Memory clock of the cards in MHz."_s},
        {u"-powlim"_s, u"Power limit of the cards, in percent of their standard limit."_s},
        {u"-cvddc"_s, u"Core voltage of the cards in mV."_s},
        {u"-mvddc"_s, u"Memory voltage of the cards in mV."_s},
        {u"-colors"_s, u"Coloured text in the miner's console: 1 on, 0 off."_s},
        {u"-esm"_s, u"Stratum mode: which variant of the stratum protocol the pool speaks."_s},
        {u"-etha"_s, u"Ethash kernel for AMD cards; another one may be faster on some models."_s},
        {u"-ethi"_s, u"Ethash intensity: higher values load the cards more; lower it if the\n"
                     u"system becomes sluggish."_s},
        {u"-eres"_s, u"How many epochs ahead the DAG buffers are sized for, so the cards keep\n"
                     u"mining without a new allocation when the epoch changes."_s},
        {u"-etht"_s, u"Timeout for a job the pool should have sent: when it runs out without a\n"
                     u"new job, the miner reconnects."_s},
        {u"-dpool"_s, u"Pool of the second coin in dual mining."_s},
        {u"-dwal"_s, u"Wallet of the second coin in dual mining."_s},
        {u"-dpsw"_s, u"Password for the second coin's pool."_s},
        {u"-gser"_s, u"Build the DAG on the cards one after another instead of all at once,\n"
                     u"which spares the power supply at start."_s},
        {u"-mode"_s, u"1: mine the main coin only; 0: dual mining with a second coin."_s},
        {u"-dcoin"_s, u"The second coin mined in dual mode."_s},
        {u"-dcri"_s, u"Intensity of the second coin in dual mining; more of it costs some\n"
                     u"hashrate of the main coin."_s},
        {u"-dcrt"_s, u"How the miner tunes the dual intensity by itself while it runs."_s},
        {u"-a"_s, u"Variant of the CryptoNight algorithm to mine, after the coin's fork."_s},
        {u"-ee"_s, u"Extra optimisation that helps some card models: 1 on, 0 off."_s},
        {u"-h"_s, u"Threads (intensity) per card: one value for all, or one per card."_s},
        {u"-mport"_s, u"TCP port on which the miner can be watched and managed remotely; 0 closes it."_s},
    };
    return table;
}

// The options a family's reference lists, in the order they are shown. Each name here needs an
// entry in descriptions(), spelled exactly the same: a name without one would still get its line,
// but with nothing after the tab. The reverse is harmless, as a description that a family does not
// list is just not shown; "-li", for instance, is in the ZEC and ETH lists but not in the XMR one.
QStringList optionsOf(SeniorFamily family)
{
    // There is no default case, so a compiler that checks switches over enums can point here when
    // a family is added.
    switch (family) {
    case SeniorFamily::ZEC:
        return {u"-di"_s,     u"-ftime"_s, u"-retrydelay"_s, u"-dbg"_s,    u"-li"_s,
                u"-ttli"_s,   u"-tstop"_s, u"-fanmax"_s,     u"-cclock"_s, u"-mclock"_s,
                u"-powlim"_s, u"-cvddc"_s, u"-mvddc"_s,      u"-colors"_s};
    case SeniorFamily::ETH:
        return {u"-esm"_s,    u"-etha"_s,   u"-ethi"_s,   u"-eres"_s,       u"-etht"_s,   u"-dpool"_s,
                u"-dwal"_s,   u"-dpsw"_s,   u"-di"_s,     u"-gser"_s,       u"-mode"_s,   u"-dcoin"_s,
                u"-dcri"_s,   u"-dcrt"_s,   u"-ftime"_s,  u"-retrydelay"_s, u"-li"_s,     u"-lidag"_s,
                u"-tt"_s,     u"-ttdcr"_s,  u"-ttli"_s,   u"-tstop"_s,      u"-fanmax"_s, u"-fanmin"_s,
                u"-cclock"_s, u"-mclock"_s, u"-powlim"_s, u"-cvddc"_s,      u"-mvddc"_s,  u"-colors"_s};
    case SeniorFamily::XMR:
        return {u"-di"_s,     u"-a"_s,      u"-ftime"_s, u"-ee"_s,     u"-retrydelay"_s,
                u"-dbg"_s,    u"-tstop"_s,  u"-h"_s,     u"-fanmax"_s, u"-cclock"_s,
                u"-mclock"_s, u"-powlim"_s, u"-cvddc"_s, u"-mvddc"_s,  u"-mport"_s};
    }
    // Reached only with a value outside the families above; the reference then has no option
    // paragraphs.
    return {};
}

// Card controls the ETH miner's NVIDIA build leaves to the driver.
bool unsupportedOnNvidia(SeniorFamily family, const QString& option)
{
    // Fans, clocks, power limit and voltages only. The temperature options "-tt", "-ttli" and
    // "-tstop" are not among them, so they carry no NVIDIA note.
    static const QStringList cardControls = {u"-fanmax"_s, u"-fanmin"_s, u"-cclock"_s, u"-mclock"_s,
                                             u"-powlim"_s, u"-cvddc"_s,  u"-mvddc"_s};
    // The family has to match as well: "-fanmax" gets the note in the ETH reference but not in the
    // ZEC or XMR one, though all three list it.
    return family == SeniorFamily::ETH && cardControls.contains(option);
}

} // namespace

// Puts the reference together, one entry in the list per paragraph, and joins the entries at the
// end. An entry may itself span several lines.
QString Senior::referenceText(SeniorFamily family)
{
    QStringList lines;
    if (family == SeniorFamily::ETH)
        lines << SeniorTexts::EthDualNote;
    // Refused options are marked, not hidden, so the operator learns why an entry using them is
    // turned down. A refused option that optionsOf does not list does not show up here at all.
    const QStringList& refused = refusedOptions(family);
    for (const QString& option : optionsOf(family)) {
        // Splitting turns each further line into an element of its own, so the notes below can be
        // added as ordinary last lines. An option that is both refused and unsupported ends with
        // the refusal first and the NVIDIA note after it.
        QStringList paragraph = descriptions().value(option).split(u'\n');
        if (refused.contains(option))
            paragraph << SeniorTexts::RefusedNote;
        if (unsupportedOnNvidia(family, option))
            paragraph << SeniorTexts::NvidiaNote;
        // The name goes before the first tab and the join puts a tab before each following line,
        // which keeps the descriptions in one column. "-di" becomes "-di", tab, "GPUs to mine
        // on…", newline, tab, "Without it every card mines."
        lines << option + u'\t' + paragraph.join(u"\n\t"_s);
    }
    // Newlines stand only between paragraphs, so the text does not end with an empty line.
    return lines.join(u'\n');
}
