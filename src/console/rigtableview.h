#pragma once

#include "riglink/rigrecord.h"

#include "console/rigtablemodel.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <iterator>

class QModelIndex;
class QPoint;
class QTableView;

// Dresses the window's 超级列表框_信息 as the rig table: the model, column
// widths, font, grid, one selected row at a time, movable columns, sorting on
// a header click (ascending, descending, then arrival order again), the tick
// boxes and a double-click that targets one
// rig. A left click only selects (and, on the tick box, ticks); it starts
// nothing.
class RigTableView final : public QObject {
    Q_OBJECT
public:
    static constexpr int ColumnWidths[] = {20, 95, 140, 85, 85, 120, 190, 340, 65, 50};
    static constexpr int RowHeight = 20;

    RigTableView(QTableView* view, RigTableModel* model);

    QTableView* view() const { return m_view; }
    RigTableModel* model() const { return m_model; }

    // Selects a row and scrolls it into view (the search uses this).
    void selectRow(int row);
    // The rig of the selected row; 0 with none.
    RigKey selectedKey() const;

signals:
    // A double-click on a rig's row (not on its tick box).
    void rigActivated(RigKey key);

private:
    // The coin and IP columns grow to their widest text (coin with agent
    // version, an address), so a wider font than the designed one never cuts
    // them. Each distinct text is measured once.
    void fitColumns(int firstRow, int lastRow);
    void onDoubleClicked(const QModelIndex& index);

    QTableView* m_view;
    RigTableModel* m_model;
    RigKey m_keptSelection = 0; // across a reset of the rows
    static constexpr int FittedColumns[] = {RigTableModel::Coin, RigTableModel::Ip};
    static constexpr int FitDelayMs = 2000;
    QTimer m_fitLater;
    QSet<QString> m_measured[std::size(FittedColumns)];
};
