// Name and id look-ups that the built-in registries need of the script table,
// the extension packages and the global-variable flag table. The script and
// global-variable look-ups are answered by their modules (script_table,
// variable_global); the extension ones know nothing until extensions exist:
// every look-up misses.
#pragma once

#include <cstdint>

// The entry number of the script with exactly this name, -1 when absent.
int32_t Script_FindIndex(const char* name);
// The id (0 or more) of the first extension function with this name in the
// loaded packages, -1 when none.
int32_t Extension_FindFunction(const char* name);
// Whether the global-variable flag table marks the named variable id
// (100000 + n) as a global variable.
bool GlobalFlags_Get(int32_t variableId);
// Whether the index (with or without the 100000 offset) names an existing
// script record.
bool Script_Exists(int32_t index);
// The name of an extension function by number, null when no loaded package
// has that number.
const char* Extension_GetFunctionName(int32_t number);
