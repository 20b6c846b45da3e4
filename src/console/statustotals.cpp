/*
 * Joins the fixed status bar wording with a count or chat group; a group of blanks counts as none.
 */
#include "console/statustotals.h"

#include "console/tabletexts.h"

namespace StatusTotals {

QString runningSummary(int online)
{
    return TableTexts::RunningSummary + QString::number(online);
}

QString sloganText(const QString& chatGroup)
{
    const QString group = chatGroup.trimmed();
    return group.isEmpty() ? TableTexts::Slogan : TableTexts::Slogan + TableTexts::ChatGroupLabel + group;
}

} // namespace StatusTotals
