#pragma once

#include <QString>
#include <QStringList>

// Advanced miner options ("高级命令"): the family whose options a rig takes,
// the check that refuses options the monitor sets itself, and the texts shown
// while entering them.
enum class SeniorFamily { ZEC, ETH, XMR };

namespace Senior {

// The family of a rig by its coin and card (ETH, ETC and ETP share the ETH
// family; BTG and NVIDIA ZEC rigs use the ZEC one). False for an unknown coin.
bool familyOf(const QString& coin, const QString& card, SeniorFamily* family);

struct CheckResult {
    bool accepted = false;
    QString refusal; // the family's refusal text, or why the entry cannot travel
};
// Refuses an entry that holds one of the family's reserved options (whole
// words), or a character the configuration record cannot carry.
CheckResult check(SeniorFamily family, const QString& entry);
// The family's reserved options, which check() refuses.
const QStringList& refusedOptions(SeniorFamily family);

// Texts of the input: its title and the instruction above the input line.
QString prompt(SeniorFamily family);
QString instruction();
// Reference window: its title and the option descriptions.
QString referenceTitle(SeniorFamily family);
QString referenceText(SeniorFamily family);

} // namespace Senior
