#include "rigconfig/rigsettingswindow.h"
