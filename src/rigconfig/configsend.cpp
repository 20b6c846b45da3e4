#include "rigconfig/configsend.h"
