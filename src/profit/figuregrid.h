#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QRect>
#include <QString>

class QTableView;
class QWidget;

// A result table of the profit windows as their designs number it: a fixed
// grid of texts whose first rows and columns are heads. Head cells look like
// a header and cannot be selected; figure cells are right-aligned and show
// their whole text as a tooltip unless they have one of their own. The whole
// grid fits its view, so nothing scrolls and the heads stay in place.
class FigureGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    FigureGrid(int rows, int columns, int headRows, int headColumns, QObject* parent = nullptr);

    void setText(int row, int column, const QString& text, const QString& toolTip = QString());
    QString text(int row, int column) const;
    QString toolTip(int row, int column) const;
    // Empties the figure cells of a column from `fromRow` down.
    void clearColumn(int column, int fromRow);
    bool isHead(int row, int column) const { return row < m_headRows || column < m_headColumns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A read-only view of the grid without Qt's own headers, placed and named
    // as the design says; rows share the height, the columns take `widths`
    // (the last one fills what is left).
    static QTableView* view(QWidget* parent, const QString& name, const QRect& geometry, FigureGrid* grid,
                            const QList<int>& widths);

private:
    struct Cell {
        QString text;
        QString toolTip;
    };
    Cell& cell(int row, int column) { return m_cells[row * m_columns + column]; }
    const Cell& cell(int row, int column) const { return m_cells[row * m_columns + column]; }

    int m_rows;
    int m_columns;
    int m_headRows;
    int m_headColumns;
    QList<Cell> m_cells;
};
