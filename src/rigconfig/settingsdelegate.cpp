#include "rigconfig/settingsdelegate.h"
