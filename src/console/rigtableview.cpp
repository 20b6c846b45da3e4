#include "console/rigtableview.h"

#include "console/rigtablemodel.h"
#include "console/tabletexts.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>

#include <algorithm>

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

    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { fitColumns(first, last); });
    // Reports change these texts rarely (a new agent version, a reconnect from
    // another address) but touch every row: a look now and then is enough.
    m_fitLater.setSingleShot(true);
    m_fitLater.setInterval(FitDelayMs);
    connect(&m_fitLater, &QTimer::timeout, this, [this] { fitColumns(0, m_model->rowCount() - 1); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex&, const QModelIndex& bottomRight) {
        if (bottomRight.column() >= RigTableModel::Coin && !m_fitLater.isActive())
            m_fitLater.start();
    });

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

void RigTableView::fitColumns(int firstRow, int lastRow)
{
    const QFontMetrics metrics(m_view->font());
    // The cell's margins on both sides, as the style draws them.
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 4;
    QHeaderView* header = m_view->horizontalHeader();
    for (size_t i = 0; i < std::size(FittedColumns); ++i) {
        const int column = FittedColumns[i];
        // Never wider than this: a rig's text must not push the table aside.
        const int maxWidth = 3 * ColumnWidths[column];
        int wanted = header->sectionSize(column);
        for (int row = firstRow; row <= lastRow; ++row) {
            const QString text = m_model->cellText(row, column);
            if (m_measured[i].contains(text))
                continue;
            m_measured[i].insert(text);
            wanted = std::max(wanted, std::min(maxWidth, metrics.horizontalAdvance(text) + margin));
        }
        if (wanted > header->sectionSize(column))
            header->resizeSection(column, wanted);
    }
}
