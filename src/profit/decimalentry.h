#pragma once

#include <QRect>
#include <QString>

class QLineEdit;
class QWidget;

// The profit windows' number boxes: decimal numbers only, digits and one
// point (no sign, no exponent, no grouping), so that what reaches a query is
// a plain number.
namespace DecimalEntry {

// Up to ten digits before the point and six after it.
QLineEdit* lineEdit(QWidget* parent, const QString& name, const QRect& geometry, const QString& text);

} // namespace DecimalEntry
