#pragma once

#include <QString>
#include <QStringView>

// Text from outside (a rig's miner name, a web service's answer) reaches the
// operator's terminal, the log file and the run log through this, so that it
// can neither move the cursor, erase a line, forge a log entry nor split one:
//  - each run of line breaks becomes " / "; breaks at either end are dropped;
//  - every other control character is shown in caret notation (ESC as "^[",
//    TAB as "^I", DEL as "^?"), C1 controls as "<U+0085>";
//  - everything else stays as it is.
QString printableLine(QStringView text);
