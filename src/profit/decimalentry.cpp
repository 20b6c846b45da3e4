/*
 * Builds line edits whose validator limits typing to short unsigned decimals.
 */
#include "profit/decimalentry.h"

#include "base/namedcontrols.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace DecimalEntry {

QLineEdit* lineEdit(QWidget* parent, const QString& name, const QRect& geometry, const QString& text)
{
    QLineEdit* edit = NamedControls::lineEdit(parent, name, geometry);
    // Every part is optional, so an empty box or a lone "." also passes; callers must still check
    // the number.
    static const QRegularExpression decimal(QStringLiteral(R"(\d{0,10}(\.\d{0,6})?)"));
    edit->setValidator(new QRegularExpressionValidator(decimal, edit));
    // Ten digits, the point and six digits make 17.
    edit->setMaxLength(17);
    edit->setText(text);
    return edit;
}

} // namespace DecimalEntry
