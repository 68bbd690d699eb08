#include "runtime/script_lookup.h"

int32_t Extension_FindFunction(const char* /*name*/) { return -1; }

const char* Extension_GetFunctionName(int32_t /*number*/) { return nullptr; }
