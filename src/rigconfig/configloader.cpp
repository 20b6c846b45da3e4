#include "rigconfig/configloader.h"
