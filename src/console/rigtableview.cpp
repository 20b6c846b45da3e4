#include "console/rigtableview.h"

#include "console/rigtablemodel.h"
#include "console/tabletexts.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

RigTableView::RigTableView(QTableView* view, RigTableModel* model)
    : QObject(view), m_view(view), m_model(model)
{
    view->setModel(model);

    QFont font(TableTexts::TableFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    view->setFont(font);
    view->setShowGrid(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setMouseTracking(true);

    // Fixed row heights keep layout independent of the number of rows.
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(RowHeight);
    rows->setMinimumSectionSize(RowHeight);

    QHeaderView* header = view->horizontalHeader();
    header->show();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(ColumnWidths[0]); // the tick column is narrower than the style's minimum
    for (int column = 0; column < RigTableModel::ColumnCount; ++column)
        header->resizeSection(column, ColumnWidths[column]);
    // No order until the operator asks for one; a third click on a header
    // returns to the order in which rigs arrived.
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);

    connect(view, &QAbstractItemView::doubleClicked, this, &RigTableView::onDoubleClicked);

    // Deleting many scattered rows resets the model once; keep the operator's
    // selected rig across it.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_keptSelection = selectedKey(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_keptSelection ? m_model->rowOf(m_keptSelection) : -1;
        m_keptSelection = 0;
        if (row >= 0)
            m_view->selectionModel()->setCurrentIndex(m_model->index(row, RigTableModel::Miner),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    });
}

void RigTableView::selectRow(int row)
{
    const QModelIndex index = m_model->index(row, RigTableModel::Miner);
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

RigKey RigTableView::selectedKey() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : m_model->keyAt(rows.first().row());
}

void RigTableView::onDoubleClicked(const QModelIndex& index)
{
    // A quick second click on a tick box is ticking, not opening the rig.
    if (!index.isValid() || index.column() == RigTableModel::Tick)
        return;
    if (const RigKey key = m_model->keyAt(index.row()))
        emit rigActivated(key);
}
