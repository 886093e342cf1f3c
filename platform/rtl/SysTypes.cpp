#include "SysTypes.h"
