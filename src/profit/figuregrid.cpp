/*
 * Keeps a fixed grid of texts as a Qt table model and builds the view that shows it. Writers go
 * through setText(), which stores the cell and notifies the view; the view then asks data() and
 * flags(), where isHead() decides between the look of a head and that of a figure.
 */
#include "profit/figuregrid.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

// Cells lie row after row in one list: in a grid of four columns, row 4, column 2 is at 4 * 4 + 2
// = 18.
FigureGrid::FigureGrid(int rows, int columns, int headRows, int headColumns, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_columns(columns), m_headRows(headRows),
      m_headColumns(headColumns), m_cells(rows * columns)
{}

void FigureGrid::setText(int row, int column, const QString& text, const QString& toolTip)
{
    // cell() does not check its arguments, so positions outside the grid are dropped here.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return;
    Cell& target = cell(row, column);
    // An unchanged cell sends no signal, which spares the view a repaint when an empty column is
    // cleared again.
    if (target.text == text && target.toolTip == toolTip)
        return;
    target = {text, toolTip};
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole, Qt::ToolTipRole});
}

QString FigureGrid::text(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    return cell(row, column).text;
}

QString FigureGrid::toolTip(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    return cell(row, column).toolTip;
}

void FigureGrid::clearColumn(int column, int fromRow)
{
    // Head rows are kept even if fromRow is smaller: with one head row, 0 starts at row 1.
    for (int row = std::max(fromRow, m_headRows); row < m_rows; ++row)
        setText(row, column, QString());
}

int FigureGrid::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows; Qt expects this of table models.
    return parent.isValid() ? 0 : m_rows;
}

int FigureGrid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant FigureGrid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Cell& shown = cell(index.row(), index.column());
    const bool head = isHead(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return shown.text;
    case Qt::ToolTipRole:
        // A figure too wide for its column can still be read whole.
        if (!shown.toolTip.isEmpty())
            return shown.toolTip;
        // Head cells and empty cells get no tooltip unless one was set for them.
        return head || shown.text.isEmpty() ? QVariant() : QVariant(shown.text);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(head ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return head ? QVariant(QApplication::palette().button()) : QVariant();
    case Qt::FontRole: {
        if (!head)
            return {};
        QFont font = QApplication::font();
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

Qt::ItemFlags FigureGrid::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Heads stay enabled so that they are not drawn greyed out.
    return isHead(index.row(), index.column()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QTableView* FigureGrid::view(QWidget* parent, const QString& name, const QRect& geometry, FigureGrid* grid,
                             const QList<int>& widths)
{
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setGeometry(geometry);
    // setModel() does not take ownership; as a child of the table, the grid is deleted along with
    // it.
    grid->setParent(table);
    table->setModel(grid);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table->setWordWrap(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setStretchLastSection(true);
    // Stops at the shorter of the two counts. The last column's width yields to the stretch set
    // above.
    for (int column = 0; column < widths.size() && column < grid->columnCount(); ++column)
        table->setColumnWidth(column, widths.at(column));
    return table;
}
