#include "data/containers/builtins/function_ds.h"

#include "data/containers/builtins/ds_grid_builtins.h"
#include "data/containers/builtins/ds_list_builtins.h"
#include "data/containers/builtins/ds_map_builtins.h"
#include "data/containers/builtins/ds_priority_builtins.h"
#include "data/containers/builtins/ds_queue_builtins.h"
#include "data/containers/builtins/ds_stack_builtins.h"
#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

namespace {
int32_t RefTypeOfKind(int32_t kind)
{
    switch (kind) {
    case DS_KIND_MAP: return REFTYPE_DS_MAP;
    case DS_KIND_LIST: return REFTYPE_DS_LIST;
    case DS_KIND_STACK: return REFTYPE_DS_STACK;
    case DS_KIND_QUEUE: return REFTYPE_DS_QUEUE;
    case DS_KIND_GRID: return REFTYPE_DS_GRID;
    case DS_KIND_PRIORITY: return REFTYPE_DS_PRIORITY;
    default: return -1;
    }
}

// A number read without any error: the kind argument and a plain index.
bool QuietInt32(const RValue* v, int32_t* out)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (!(v->real > -2147483649.0 && v->real < 2147483648.0)) return false;
        *out = static_cast<int32_t>(v->real);
        return true;
    case VALUE_INT32: *out = v->i32; return true;
    case VALUE_INT64: *out = static_cast<int32_t>(v->i64); return true;
    default: return false;
    }
}
}  // namespace

BUILTIN(F_DsSetPrecision) { Ds_SetPrecision(KVGR(args, 0)); }

BUILTIN(F_DsExists)
{
    RValue_SetBool(result, false);
    if (argc < 2) return;
    int32_t kind = 0;
    if (!QuietInt32(&args[1], &kind) || RefTypeOfKind(kind) < 0) return;
    int32_t index = -1;
    if (RValue_Kind(&args[0]) == VALUE_REF) {
        if (Ref_TypeCode(&args[0]) != RefTypeOfKind(kind)) return;
        index = Ref_Index(&args[0]);
    } else if (!QuietInt32(&args[0], &index)) {
        return;
    }
    RValue_SetBool(result, Ds_Exists(kind, index));
}

void Function_DS_Init()
{
    Function_Add("ds_set_precision", F_DsSetPrecision, 1, true);
    Function_Add("ds_exists", F_DsExists, 2, true);
    DsStack_RegisterBuiltins();
    DsQueue_RegisterBuiltins();
    DsList_RegisterBuiltins();
    DsMap_RegisterBuiltins();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
    DsGrid_RegisterToMpGrid();
}
