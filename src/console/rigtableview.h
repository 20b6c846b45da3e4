#pragma once

#include "riglink/rigrecord.h"

#include <QObject>

class QModelIndex;
class QPoint;
class QTableView;
class RigTableModel;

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
    void onDoubleClicked(const QModelIndex& index);

    QTableView* m_view;
    RigTableModel* m_model;
    RigKey m_keptSelection = 0; // across a reset of the rows
};
