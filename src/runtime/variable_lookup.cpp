#include "runtime/variable_lookup.h"

#include "runtime/builtin_variables.h"
#include "runtime/variable_names.h"

int32_t Variable_FindIdByName(const char* name, int32_t kind)
{
    if (name == nullptr) return -1;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    if (kind != 0 && kind != 1 && kind != 2 && kind != 4) return -1;
    const VariableNameMap* map = Variable_NameMap();
    return map != nullptr ? map->Find(name) : -1;
}
