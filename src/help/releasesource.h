#pragma once

#include <QList>
#include <QString>

// What the version source publishes: for each program its newest version and
// where to download it. The answer is a JSON object with one member per
// program (docs/release-notices.md):
//   {"ZEC":{"version":"3.2.2","address":"https://…"}, "XMR":{…},
//    "ETH/ETC":{…}, "monitor":{…}}
// Each program's version is cut from its member with the pattern
// "\"version\":\"(.*?)\"", its address with "\"address\":\"(.*?)\"".
namespace ReleaseSource {

enum class Program { Zec, Xmr, EthEtc, Monitor };

struct Published {
    Program program = Program::Monitor;
    QString version; // as published; checked by the caller
    QString address; // an http(s) address, or empty when none usable was given
};

// The programs the answer names, in the order above. Text that is no JSON
// object gives nothing.
QList<Published> read(const QString& answer);
// The member name of a program in the answer.
QString memberName(Program program);
// The rig agent edition that mines a coin as rigs write it ("ETH", "zecn"):
// Zec for the Equihash coins, Xmr, EthEtc for the Ethash coins; Monitor for
// anything else (no edition).
Program editionOf(const QString& coin);

} // namespace ReleaseSource
