#pragma once

#include <QString>

struct RigRecord;

// The rig tooltip: six heading-and-value lines as rich text with the
// tooltip's style sheet. The rig's values are escaped, so whatever a rig
// calls itself shows as written and never as markup; very long values are
// cut like the table's cells. pictureSource, when given, is an image's
// address (a data: URL) shown under the lines: the rig's recent hashrate.
QString rigTooltipHtml(const RigRecord& record, const QString& pictureSource = {});
