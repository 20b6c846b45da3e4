#pragma once

#include <QStyledItemDelegate>

// The editors of the settings grid: a drop-down of the cell's value list
// (typed text too where own pools are allowed), whole numbers 1 to 99 for the
// dual weight, a line for free text. A value the list does not know stays
// the current choice, so opening a cell never changes it. Cells the operator
// changed are tinted until they are sent. The advanced options open their
// own input instead of an editor in the cell (seniorEditRequested).
class SettingsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    void seniorEditRequested(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
