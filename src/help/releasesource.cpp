/*
 * Turns the version source's answer into a list of versions and addresses, and maps a rig's coin
 * to an agent edition. read() finds each program's member through the JSON document, then cuts
 * both values from that member's text with patterns.
 */
#include "help/releasesource.h"

#include "base/printabletext.h"
#include "web/jsondocument.h"
#include "web/patterns.h"

namespace ReleaseSource {

namespace {
constexpr qsizetype MaxAddress = 512;

QString usableAddress(const QString& text)
{
    // Copied to the clipboard for the operator's browser: a web address only,
    // of a sensible length, without control characters.
    const QString address = text.trimmed();
    const bool web = address.startsWith(u"https://") || address.startsWith(u"http://");
    // An address that printableLine() would change is refused whole, not repaired, so nothing but
    // the outer spaces ever differs from what was published.
    if (!web || address.size() > MaxAddress || printableLine(address) != address)
        return {};
    return address;
}
} // namespace

QString memberName(Program program)
{
    switch (program) {
    case Program::Zec:
        return QStringLiteral("ZEC");
    case Program::Xmr:
        return QStringLiteral("XMR");
    case Program::EthEtc:
        return QStringLiteral("[\"ETH/ETC\"]");
    case Program::Monitor:
        return QStringLiteral("monitor");
    }
    return {};
}

QList<Published> read(const QString& answer)
{
    JsonDocument document;
    if (!document.load(answer) || document.type({}) != JsonDocument::Type::Object)
        return {};
    const Pattern version(QStringLiteral("\"version\":\"(.*?)\""));
    const Pattern address(QStringLiteral("\"address\":\"(.*?)\""));
    QList<Published> published;
    for (const Program program : {Program::Zec, Program::Xmr, Program::EthEtc, Program::Monitor}) {
        const QString member = memberName(program);
        // A program missing from the answer is left out of the list, not added with empty fields.
        if (document.type(member) != JsonDocument::Type::Object)
            continue;
        const QString text = document.jsonText(member);
        published.append({program, version.firstValue(text), usableAddress(address.firstValue(text))});
    }
    return published;
}

Program editionOf(const QString& coin)
{
    // "zecn" becomes "ZECN" and matches by its prefix; the other coins must match in full.
    const QString c = coin.trimmed().toUpper();
    if (c.startsWith(u"ZEC") || c == u"BTG")
        return Program::Zec;
    if (c == u"XMR")
        return Program::Xmr;
    if (c == u"ETH" || c == u"ETC" || c == u"ETP")
        return Program::EthEtc;
    return Program::Monitor;
}

} // namespace ReleaseSource
