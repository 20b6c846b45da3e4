#include "console/runlogview.h"

#include "console/runlogmodel.h"

#include <QHeaderView>

RunLogView::RunLogView(const RunLog& log, QWidget* parent)
    : QTreeView(parent), m_model(new RunLogModel(log, this))
{
    setModel(m_model);

    // A flat report list: no tree decoration, rows of one height (cheap
    // layout with thousands of rows), whole rows selected, one at a time.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setSortingEnabled(false);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setTextElideMode(Qt::ElideRight);

    QHeaderView* head = header();
    head->setSectionsClickable(false);
    head->setSectionsMovable(false);
    head->setSortIndicatorShown(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->setStretchLastSection(true);
    head->resizeSection(RunLogModel::TimeColumn, TimeWidth);
    head->resizeSection(RunLogModel::TextColumn, TextWidth);

    // New entries go to the bottom; show them. One call per flushed batch.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { scrollToBottom(); });
}
