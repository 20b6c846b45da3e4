#include "rigconfig/seniorcheck.h"

bool Senior::familyOf(const QString&, const QString&, SeniorFamily*) { return false; }
Senior::CheckResult Senior::check(SeniorFamily, const QString&) { return {}; }
QString Senior::prompt(SeniorFamily) { return {}; }
QString Senior::instruction() { return {}; }
QString Senior::referenceTitle(SeniorFamily) { return {}; }
