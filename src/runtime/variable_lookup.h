// The debugger's name-to-id look-up of variables: a built-in variable's
// index whatever the kind asked for; otherwise, for kinds 0, 1, 2 and 4, the
// id the variable-name map holds for the name; -1 when none.
#pragma once

#include <cstdint>

int32_t Variable_FindIdByName(const char* name, int32_t kind);
