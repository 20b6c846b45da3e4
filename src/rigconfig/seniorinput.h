#pragma once

#include "rigconfig/seniorcheck.h"

#include <QString>

#include <functional>

class Prompter;
class QWidget;

// Entering advanced options for one grid cell: the family's reference
// window (810 × 708, read only, Esc closes) beside an input with the
// family's prompt and the instruction. An entry that passes the check is
// handed to onAccepted; a refused one is told through the prompter and
// changes nothing.
namespace SeniorInput {

void edit(QWidget* parent, SeniorFamily family, const QString& current, Prompter& prompter,
          std::function<void(const QString&)> onAccepted);

} // namespace SeniorInput
