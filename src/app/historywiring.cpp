/*
 * Connects the history to two places in the main window: a menu action and the rig tooltip. Both
 * look the rig up in the registry when they are used and turn it into a history identity together
 * with the service's hardware identity.
 */
#include "app/historywiring.h"

#include "app/windowtable.h"
#include "console/consoletable.h"
#include "console/mainwindow.h"
#include "console/menutexts.h"
#include "console/rigtableview.h"
#include "console/rigtooltipfilter.h"
#include "history/historyidentity.h"
#include "history/historywindow.h"
#include "history/sparklines.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"

#include <QAction>

void wireHistoryViews(MainWindow& window, ConsoleTable& table, WindowTable& windows, MonitorService& service,
                      HistoryStore* store, const Clock& clock)
{
    if (QAction* action = window.action(MenuTexts::TablePrefix + MenuTexts::HistoryCurves)) {
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &window, [&table, &windows, &service] {
            // The rig of the row the menu was opened on (a right click selects it).
            const RigRecord* rig = service.registry().find(table.tableView().selectedKey());
            // The cast gives null if no history window came back. Without a selected rig the
            // window is opened but showRig is not called.
            auto* history = qobject_cast<HistoryWindow*>(windows.open(MenuTexts::HistoryCurves));
            if (history && rig)
                history->showRig(historyIdentity(*rig, service.hardwareIdentity()), rig->displayName());
        });
    }
    // The menu action is wired before this return, so it works without a store too.
    if (!store)
        return;
    auto* sparklines = new HistorySparklines(*store, clock, &table);
    table.tooltip().setPictureSource([&service, sparklines](RigKey key) {
        const RigRecord* rig = service.registry().find(key);
        // A rig may have left the registry since its row was drawn; an empty image is returned
        // then.
        return rig ? sparklines->picture(historyIdentity(*rig, service.hardwareIdentity())) : QImage();
    });
}
