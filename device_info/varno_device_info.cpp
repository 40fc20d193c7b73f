#include "varno_device_info.h"

extern "C" const char* GetSystemInfoJson() { return "{}"; }
