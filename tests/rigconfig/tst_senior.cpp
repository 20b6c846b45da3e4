/*
 * Tests the miner options a user types by hand: which family a coin belongs to, whether an entry
 * is accepted for that family, and the prompts and reference texts shown with it. Entries are
 * judged as whole words against a reserved list per family, after a check for characters the
 * configuration record cannot carry. The last test parses each reference text back into paragraphs
 * and runs every described option through the same check, so help and check cannot drift apart
 * unnoticed.
 */
#include "tst_senior.h"

#include "rigconfig/seniorcheck.h"
#include "rigconfig/seniortexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString ZecName = u"ZEC"_s;
const QString EthName = u"ETH"_s;
const QString XmrName = u"XMR"_s;

// One option's paragraph of a reference text: its name and its lines.
struct Paragraph {
    QString name;
    // Holds at least one entry, the text after the name's tab, because a paragraph is only created
    // together with it. referenceText() relies on this when it calls last().
    QStringList lines;
};

// Splits a reference text into its paragraphs; a line without a tab that
// starts no paragraph is a heading.
QList<Paragraph> paragraphsOf(const QString& text, QStringList* headings)
{
    // For example, "-di\tfirst\n\tsecond" becomes one paragraph named "-di" with the lines "first"
    // and "second".
    QList<Paragraph> paragraphs;
    for (const QString& line : text.split(u'\n')) {
        // Has to come before the search for a tab: a continuation has its tab at position 0 and
        // would otherwise open a paragraph with an empty name.
        if (line.startsWith(u'\t')) {
            // last() must not be called on an empty list. A stray continuation goes to the
            // headings instead, where the comparison with the expected ones exposes it.
            if (paragraphs.isEmpty())
                headings->append(line); // a continuation with nothing to continue
            else
                paragraphs.last().lines.append(line.mid(1));
            continue;
        }
        // Only the first tab separates name and text; later ones stay in the text.
        const qsizetype tab = line.indexOf(u'\t');
        // An empty line lands here too, since split() keeps empty parts. A blank line or a
        // trailing line feed in a reference text therefore shows up as an unexpected heading.
        if (tab < 0)
            headings->append(line);
        else
            paragraphs.append({line.left(tab), {line.mid(tab + 1)}});
    }
    return paragraphs;
}

} // namespace

// ZEC and BTG share a family, as do ETH, ETC and ETP. Where known is false the family column is
// just a filler that the test does not compare.
void SeniorCheckTest::familyOf_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("known");
    QTest::addColumn<SeniorFamily>("family");

    QTest::newRow("ZEC on AMD") << u"ZEC"_s << u"A"_s << true << SeniorFamily::ZEC;
    QTest::newRow("ZEC on NVIDIA") << u"ZEC"_s << u"N"_s << true << SeniorFamily::ZEC;
    QTest::newRow("BTG on AMD") << u"BTG"_s << u"A"_s << true << SeniorFamily::ZEC;
    QTest::newRow("BTG on NVIDIA") << u"BTG"_s << u"N"_s << true << SeniorFamily::ZEC;
    QTest::newRow("ETH") << u"ETH"_s << u"A"_s << true << SeniorFamily::ETH;
    QTest::newRow("ETC") << u"ETC"_s << u"N"_s << true << SeniorFamily::ETH;
    QTest::newRow("ETP") << u"ETP"_s << u"A"_s << true << SeniorFamily::ETH;
    QTest::newRow("XMR") << u"XMR"_s << u"A"_s << true << SeniorFamily::XMR;
    QTest::newRow("second coin") << u"SC"_s << u"A"_s << false << SeniorFamily::ZEC;
    QTest::newRow("no coin") << QString() << u"A"_s << false << SeniorFamily::ZEC;
}

void SeniorCheckTest::familyOf()
{
    QFETCH(QString, coin);
    QFETCH(QString, card);
    QFETCH(bool, known);
    QFETCH(SeniorFamily, family);

    // Start from a family no row expects of an unknown coin, to see it left alone.
    SeniorFamily found = SeniorFamily::XMR;
    // The return value says whether the coin is known, and the family comes back through the
    // pointer.
    QCOMPARE(Senior::familyOf(coin, card, &found), known);
    // For "SC" the call returns false and found must still be XMR, even though the row's filler
    // says ZEC.
    QCOMPARE(found, known ? family : SeniorFamily::XMR);
}

// An entry is refused if one of its words is on the family's reserved list, whatever stands around
// it. The expected text also tells which rule refused it: a family's own list, or the characters
// that cannot be carried.
void SeniorCheckTest::check_data()
{
    QTest::addColumn<SeniorFamily>("family");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    using namespace SeniorTexts;
    const auto zec = SeniorFamily::ZEC;
    const auto eth = SeniorFamily::ETH;
    const auto xmr = SeniorFamily::XMR;

    QTest::newRow("ZEC clocks") << zec << u"-cclock 1100 -mclock 2000"_s << QString();
    // The same clocks as in the row before; "-i" alone turns the entry down.
    QTest::newRow("ZEC clocks and intensity") << zec << u"-cclock 1100 -mclock 2000 -i 8"_s << ZecRefused;
    // Whole words: "-tt", "-r" and "-i" are reserved, these longer names are not.
    QTest::newRow("ZEC near names") << zec << u"-ttli 80 -retrydelay 10 -di 01"_s << QString();
    QTest::newRow("ETH dual intensity") << eth << u"-dcri 30"_s << QString();
    QTest::newRow("ETH dual pool") << eth << u"-dpool x"_s << EthRefused;
    QTest::newRow("XMR threads") << xmr << u"-h 16"_s << QString();
    // "-li" is reserved in this family only; the ZEC and ETH reference texts describe it as an
    // option that passes.
    QTest::newRow("XMR intensity limit") << xmr << u"-li 5"_s << XmrRefused;
    // Each family has its own list.
    QTest::newRow("ZEC reserved names in ETH") << eth << u"-i 8 -zpool x -tt 70"_s << QString();
    QTest::newRow("ETH reserved names in ZEC") << zec << u"-epool x -esm 2"_s << QString();
    QTest::newRow("XMR reserved names in ZEC") << zec << u"-o x -u y -colors 0"_s << QString();

    // Where the option stands and what separates it.
    QTest::newRow("at the start") << zec << u"-tt 75 -cclock 1100"_s << ZecRefused;
    // Nothing follows "-r", so the end of the entry has to count as the end of a word.
    QTest::newRow("at the end") << zec << u"-cclock 1100 -r"_s << ZecRefused;
    // Tabs separate words just as blanks do; splitting at blanks alone would miss "-esm" here.
    QTest::newRow("between tabs") << eth << u"-ethi\t8\t-esm\t2"_s << EthRefused;
    QTest::newRow("blanks around") << xmr << u"  \t-p x \t"_s << XmrRefused;
    // "-i" sits at the end of the word "x-i", so a plain substring search would wrongly refuse
    // this entry.
    QTest::newRow("inside a word") << zec << u"-cclock 1100 x-i"_s << QString();
    // The bare "i" is a value; without its dash it matches no reserved name.
    QTest::newRow("as a value") << zec << u"-dbg i"_s << QString();

    // What the configuration record cannot carry, before any option.
    QTest::newRow("exclamation mark") << zec << u"-cclock 1100!"_s << UncarriableRefused;
    // In the record "%" opens an item, "!" ends it and "}" closes the whole, while a line feed
    // ends the command. Any of these inside a value would break the line apart.
    QTest::newRow("percent") << eth << u"-powlim 10%"_s << UncarriableRefused;
    QTest::newRow("closing brace") << xmr << u"-h 16}"_s << UncarriableRefused;
    QTest::newRow("line feed") << zec << u"-cclock 1100\n-mclock 2000"_s << UncarriableRefused;
    // The carriage return is the last character and still refuses the entry, so it must not be
    // trimmed away before this check.
    QTest::newRow("carriage return") << eth << u"-ethi 8\r"_s << UncarriableRefused;
    // Both rules apply here, and the expected text fixes which one speaks first.
    QTest::newRow("before reserved") << zec << u"-i 8 %"_s << UncarriableRefused;

    // An empty entry clears the options.
    QTest::newRow("empty") << zec << QString() << QString();
    // Blanks and tabs alone count as an empty entry and are accepted.
    QTest::newRow("blanks only") << eth << u" \t "_s << QString();

    // Every reserved option of each family, among ordinary ones.
    const QList<std::tuple<SeniorFamily, QString, QStringList>> reserved = {
        {zec,
         ZecRefused,
         {u"-zpool"_s, u"-zwal"_s, u"-i"_s, u"-logfile"_s, u"-tt"_s, u"-fanmin"_s, u"-wd"_s, u"-r"_s,
          u"-nofee"_s, u"-benchmark"_s, u"-v"_s, u"-allpools"_s}},
        {eth,
         EthRefused,
         {u"-epool"_s, u"-ewal"_s, u"-eworker"_s, u"-epsw"_s, u"-dpsw"_s, u"-dcoin"_s, u"-esm"_s,
          u"-allcoins"_s, u"-erate"_s, u"-estale"_s, u"-dpool"_s, u"-dwal"_s, u"-ttdcr"_s}},
        {xmr, XmrRefused, {u"-o"_s, u"-u"_s, u"-li"_s, u"-p"_s, u"-colors"_s}},
    };
    // Builds one row per reserved option, so a failure names the option that slipped through.
    for (const auto& [family, refusal, options] : reserved) {
        for (const QString& option : options) {
            const QString name = refusal.left(3) + u" reserved "_s + option;
            // The option is placed between ordinary words, as in "-cclock 1100 -r 1", so it has to
            // be found in the middle of an entry. A new reserved option needs only a place in the
            // list above.
            QTest::newRow(qPrintable(name)) << family << u"-cclock 1100 "_s + option + u" 1"_s << refusal;
        }
    }
}

void SeniorCheckTest::check()
{
    QFETCH(SeniorFamily, family);
    QFETCH(QString, entry);
    QFETCH(QString, refusal);

    const Senior::CheckResult result = Senior::check(family, entry);
    // Acceptance is derived from the refusal column, so an accepted entry must also come back with
    // an empty refusal text.
    QCOMPARE(result.accepted, refusal.isEmpty());
    QCOMPARE(result.refusal, refusal);
}

// The reserved option is there to provoke a refusal; an accepted entry would give an empty text
// with no name to look for.
void SeniorCheckTest::familyTexts_data()
{
    QTest::addColumn<SeniorFamily>("family");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reserved"); // one of its reserved options

    QTest::newRow("ZEC") << SeniorFamily::ZEC << ZecName << u"-zpool"_s;
    QTest::newRow("ETH") << SeniorFamily::ETH << EthName << u"-epool"_s;
    QTest::newRow("XMR") << SeniorFamily::XMR << XmrName << u"-o"_s;
}

// Each family's prompt, reference title and refusal name that family and no other.
void SeniorCheckTest::familyTexts()
{
    QFETCH(SeniorFamily, family);
    QFETCH(QString, name);
    QFETCH(QString, reserved);

    const QStringList texts = {Senior::prompt(family), Senior::referenceTitle(family),
                               Senior::check(family, reserved).refusal};
    for (const QString& text : texts) {
        // Two openings are allowed: the family's name itself, or the request for input followed
        // directly by the name.
        QVERIFY2(text.startsWith(u"请输入"_s + name) || text.startsWith(name), qPrintable(text));
        // The other names may not occur anywhere in the text, not just at its start. A ZEC prompt
        // that mentions ETH in passing fails.
        for (const QString& other : {ZecName, EthName, XmrName}) {
            if (other != name)
                QVERIFY2(!text.contains(other), qPrintable(text));
        }
    }
}

// The lists are compared in order, so notOnNvidia and refusedHere must follow the order of
// options. An option added to a reference text has to be added here at the same place, and to the
// note lists if it carries a note.
void SeniorCheckTest::referenceText_data()
{
    QTest::addColumn<SeniorFamily>("family");
    QTest::addColumn<QStringList>("heading");     // lines before the first option
    QTest::addColumn<QStringList>("options");     // in the order shown
    QTest::addColumn<QStringList>("notOnNvidia"); // end with the NVIDIA note
    QTest::addColumn<QStringList>("refusedHere"); // described, but the check refuses them

    // The empty lists are expectations too: this text has no heading and no option with either
    // note.
    QTest::newRow("ZEC") << SeniorFamily::ZEC << QStringList()
                         << QStringList{u"-di"_s,     u"-ftime"_s,  u"-retrydelay"_s, u"-dbg"_s,
                                        u"-li"_s,     u"-ttli"_s,   u"-tstop"_s,      u"-fanmax"_s,
                                        u"-cclock"_s, u"-mclock"_s, u"-powlim"_s,     u"-cvddc"_s,
                                        u"-mvddc"_s,  u"-colors"_s}
                         << QStringList() << QStringList();
    // The one family with a heading and with notes. Six of its reserved options, such as "-esm"
    // and "-dpool", are described all the same and so must carry the refusal note.
    QTest::newRow("ETH")
        << SeniorFamily::ETH << QStringList{SeniorTexts::EthDualNote}
        << QStringList{u"-esm"_s,    u"-etha"_s,   u"-ethi"_s,   u"-eres"_s,       u"-etht"_s,   u"-dpool"_s,
                       u"-dwal"_s,   u"-dpsw"_s,   u"-di"_s,     u"-gser"_s,       u"-mode"_s,   u"-dcoin"_s,
                       u"-dcri"_s,   u"-dcrt"_s,   u"-ftime"_s,  u"-retrydelay"_s, u"-li"_s,     u"-lidag"_s,
                       u"-tt"_s,     u"-ttdcr"_s,  u"-ttli"_s,   u"-tstop"_s,      u"-fanmax"_s, u"-fanmin"_s,
                       u"-cclock"_s, u"-mclock"_s, u"-powlim"_s, u"-cvddc"_s,      u"-mvddc"_s,  u"-colors"_s}
        << QStringList{u"-fanmax"_s, u"-fanmin"_s, u"-cclock"_s, u"-mclock"_s,
                       u"-powlim"_s, u"-cvddc"_s,  u"-mvddc"_s}
        << QStringList{u"-esm"_s, u"-dpool"_s, u"-dwal"_s, u"-dpsw"_s, u"-dcoin"_s, u"-ttdcr"_s};
    // None of the family's reserved options is described here, "-colors" included, which the other
    // two families do list.
    QTest::newRow("XMR") << SeniorFamily::XMR << QStringList()
                         << QStringList{u"-di"_s,         u"-a"_s,      u"-ftime"_s,  u"-ee"_s,
                                        u"-retrydelay"_s, u"-dbg"_s,    u"-tstop"_s,  u"-h"_s,
                                        u"-fanmax"_s,     u"-cclock"_s, u"-mclock"_s, u"-powlim"_s,
                                        u"-cvddc"_s,      u"-mvddc"_s,  u"-mport"_s}
                         << QStringList() << QStringList();
}

void SeniorCheckTest::referenceText()
{
    QFETCH(SeniorFamily, family);
    QFETCH(QStringList, heading);
    QFETCH(QStringList, options);
    QFETCH(QStringList, notOnNvidia);
    QFETCH(QStringList, refusedHere);

    const QString text = Senior::referenceText(family);
    QStringList headings;
    const QList<Paragraph> paragraphs = paragraphsOf(text, &headings);
    QCOMPARE(headings, heading);
    // The comparison above would also accept a heading line further down; this one ties the
    // headings to the top. With no heading expected the prefix is empty and the test holds for any
    // text.
    QVERIFY(text.startsWith(heading.join(u'\n')));

    // Filled in the order of the text, so the comparisons after the loop check order and repeats
    // as well as presence.
    QStringList described;
    QStringList nvidiaNoted;
    QStringList refusalNoted;
    for (const Paragraph& paragraph : paragraphs) {
        described << paragraph.name;
        for (const QString& line : paragraph.lines)
            QVERIFY2(!line.trimmed().isEmpty(), qPrintable(paragraph.name));
        // Besides any notes, there is a description of the option's own.
        QStringList own = paragraph.lines;
        // Works on a copy, because the untouched lines are still needed for the note checks below.
        // A paragraph made up of notes alone ends up empty here and fails.
        own.removeAll(SeniorTexts::NvidiaNote);
        own.removeAll(SeniorTexts::RefusedNote);
        QVERIFY2(!own.isEmpty(), qPrintable(paragraph.name));
        // The NVIDIA note counts only as the closing line, while the refusal note may stand
        // anywhere in the paragraph.
        if (paragraph.lines.last() == SeniorTexts::NvidiaNote)
            nvidiaNoted << paragraph.name;
        if (paragraph.lines.contains(SeniorTexts::RefusedNote))
            refusalNoted << paragraph.name;
    }
    QCOMPARE(described, options);
    QCOMPARE(nvidiaNoted, notOnNvidia);
    // Catches what the list cannot: a note in the middle of a paragraph, or one given twice. For
    // ETH exactly 7 are allowed in the whole text.
    QCOMPARE(text.count(SeniorTexts::NvidiaNote), notOnNvidia.size());
    QCOMPARE(refusalNoted, refusedHere);
    // The note stays true: what it marks is refused, what it does not mark passes.
    for (const QString& option : options)
        QCOMPARE(Senior::check(family, option).accepted, !refusedHere.contains(option));
}
