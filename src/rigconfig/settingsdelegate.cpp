/*
 * Supplies the grid's cell editors and moves values between them and the model. The model steers
 * the choice: its roles say whether a cell has a value list, whether other text may be typed and
 * whether the cell was edited, while the column decides on the validator. The view first asks for
 * an editor, then has it filled, and later has its text written back, so the filling and writing
 * steps recognise the editor by its widget type alone.
 */
#include "rigconfig/settingsdelegate.h"

#include "rigconfig/rigsettingsmodel.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

const QColor EditedTint(255, 244, 196);

// The cast relies on the SettingsColumn values matching the model's column numbers.
SettingsColumn columnOf(const QModelIndex& index)
{
    return SettingsColumn(index.column());
}

} // namespace

QWidget* SettingsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                        const QModelIndex& index) const
{
    const SettingsColumn column = columnOf(index);
    if (column == SettingsColumn::Senior) {
        // The input and its reference window open once the view is done
        // opening this editor.
        const QPersistentModelIndex cell(index);
        // By the time the timer fires the grid may have changed. The persistent index follows its
        // cell when rows move and turns invalid when the row is removed, in which case no request
        // is sent. With the delegate as context, the call is dropped if the delegate is destroyed
        // first.
        QTimer::singleShot(0, this, [this, cell] {
            if (cell.isValid())
                emit seniorEditRequested(cell);
        });
        return nullptr;
    }
    const QStringList choices = index.data(RigSettingsModel::ChoicesRole).toStringList();
    if (!choices.isEmpty()) {
        auto* box = new QComboBox(parent);
        box->setEditable(index.data(RigSettingsModel::TypedRole).toBool());
        box->addItems(choices);
        return box;
    }
    auto* line = new QLineEdit(parent);
    // The speed pattern takes up to nine digits, then optionally a point and up to three decimals:
    // "12.345" fits, "12.3456" does not.
    if (column == SettingsColumn::Weight)
        line->setValidator(new QIntValidator(1, 99, line));
    else if (column == SettingsColumn::MinSpeed)
        line->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(R"(\d{0,9}(\.\d{0,3})?)")), line));
    return line;
}

void SettingsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString value = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // An empty value that is not in the list leaves the index at -1, so the box shows no
        // choice instead of suggesting the first one.
        int at = box->findText(value);
        if (at < 0 && !value.isEmpty()) { // what the rig sent, though no list knows it
            box->insertItem(0, value);
            at = 0;
        }
        box->setCurrentIndex(at);
        // Must follow setCurrentIndex, which replaces the edit text with that of the chosen item.
        if (box->isEditable())
            box->setEditText(value);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(value);
}

void SettingsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    QString value;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        value = box->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        value = line->text();
    else
        return;
    // Blanks around a pasted wallet or address would reach the miner as part of it.
    model->setData(index, value.trimmed(), Qt::EditRole);
}

void SettingsDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call comes first because it sets the background from the model and would overwrite
    // the tint.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(RigSettingsModel::EditedRole).toBool())
        option->backgroundBrush = EditedTint;
}
