#include "data/containers/builtins/ds_builtin_args.h"

#include "data/containers/ds_grid.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "data/containers/ds_tables.h"
#include "runtime/builtin_args.h"

namespace {
template <typename T>
int32_t CheckedIndex(RValue* args, int n, int32_t typeCode, T** (*getTable)(int32_t*), bool checkSlot)
{
    int32_t used = 0;
    T** table = getTable(&used);
    void* const* slots = checkSlot ? reinterpret_cast<void* const*>(table) : nullptr;
    int32_t index = Arg_GetRefIndex(args, n, typeCode, used, slots, false, false);
    if (index < 0 || index >= used || (checkSlot && table[index] == nullptr)) return -1;
    return index;
}

template <typename T>
T* Container(RValue* args, int n, int32_t typeCode, T** (*getTable)(int32_t*))
{
    int32_t index = CheckedIndex(args, n, typeCode, getTable, true);
    if (index < 0) return nullptr;
    int32_t used = 0;
    return getTable(&used)[index];
}
}  // namespace

CDS_Map* DsArg_Map(RValue* args, int n) { return Container(args, n, REFTYPE_DS_MAP, DsMap_GetTable); }
CDS_List* DsArg_List(RValue* args, int n) { return Container(args, n, REFTYPE_DS_LIST, DsList_GetTable); }
CDS_Grid* DsArg_Grid(RValue* args, int n) { return Container(args, n, REFTYPE_DS_GRID, DsGrid_GetTable); }
CDS_Queue* DsArg_Queue(RValue* args, int n) { return Container(args, n, REFTYPE_DS_QUEUE, DsQueue_GetTable); }
CDS_Stack* DsArg_Stack(RValue* args, int n) { return Container(args, n, REFTYPE_DS_STACK, DsStack_GetTable); }
CDS_Priority* DsArg_Priority(RValue* args, int n)
{
    return Container(args, n, REFTYPE_DS_PRIORITY, DsPriority_GetTable);
}

int32_t DsArg_MapIndexInTable(RValue* args, int n)
{
    return CheckedIndex(args, n, REFTYPE_DS_MAP, DsMap_GetTable, false);
}

int32_t DsArg_ListIndexInTable(RValue* args, int n)
{
    return CheckedIndex(args, n, REFTYPE_DS_LIST, DsList_GetTable, false);
}

int32_t DsArg_MapIndexUnchecked(RValue* args, int n) { return Arg_GetRef(args, n, REFTYPE_DS_MAP, false); }

int32_t DsArg_GridIndex(RValue* args, int n) { return CheckedIndex(args, n, REFTYPE_DS_GRID, DsGrid_GetTable, true); }

void DsResult_Ref(RValue* result, int32_t typeCode, int32_t index) { RValue_SetRefValue(result, typeCode, index); }

void DsResult_Truth(RValue* result, bool truth) { RValue_SetReal(result, truth ? 1.0 : 0.0); }

void DsResult_Plain(RValue* result, const RValue* value)
{
    DsValue_Store(result, value, nullptr);
    DsValue_StripMarks(result);
}
