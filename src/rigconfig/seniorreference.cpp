#include "rigconfig/seniorcheck.h"

QString Senior::referenceText(SeniorFamily) { return {}; }
