#pragma once

#include <QString>
#include <QStringView>

// How the rig table reads the values rigs send: what a cell shows, which
// number a value starts with, and how two texts compare for sorting. Rigs
// send anything; none of these trusts the text.

// Longest text a cell or tooltip line shows; a longer value is cut with "…"
// so a runaway value cannot slow down painting.
inline constexpr int MaxShownChars = 256;

// The text to show for a raw value: cut to MaxShownChars, control
// characters shown as the run log shows them (printableLine).
QString shownText(const QString& value);

// The leading decimal number of a value ("180.4|3520.1" -> 180.4,
// "35ms" -> 35); false when the text does not start with one.
bool leadingNumber(QStringView text, double* value);

// Orders text with embedded numbers by value ("rig9" < "rig10",
// "10.0.0.9" < "10.0.0.10"), letters without regard to case unless told.
// Sorting many texts folds their case once and compares case-sensitively.
// <0, 0, >0.
int naturalCompare(QStringView a, QStringView b, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
