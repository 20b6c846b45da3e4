#include "rigconfig/seniorinput.h"

void SeniorInput::edit(QWidget*, SeniorFamily, const QString&, Prompter&, std::function<void(const QString&)>) {}
