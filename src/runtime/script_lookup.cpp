#include "runtime/script_lookup.h"

int32_t Script_FindIndex(const char* /*name*/) { return -1; }

int32_t Extension_FindFunction(const char* /*name*/) { return -1; }

bool GlobalFlags_Get(int32_t /*variableId*/) { return false; }

bool Script_Exists(int32_t /*index*/) { return false; }

const char* Extension_GetFunctionName(int32_t /*number*/) { return nullptr; }
