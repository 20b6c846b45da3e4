#pragma once

#include <QObject>

// What the operator reads beside the table: status bar totals, the rig
// tooltip, and the search over the table.
class TableTextsTest : public QObject {
    Q_OBJECT
private slots:
    void formatNumber_data();
    void formatNumber();
    void farmTotals();
    void totalsWithNoneOnline();
    void totalsAreCoalesced();
    void tooltipHtml();
    void search_data();
    void search();
    void searchFollowsTableOrder();
};
