#include "data/containers/text_form/ds_text_form_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form.h"
#include "runtime/builtin_args.h"
#include "runtime/memory_manager.h"

namespace {

// The text result of a writer; the writer's block is freed.
void SetTextResult(RValue* result, char* text)
{
    RValue_SetString(result, text != nullptr ? text : "");
    MemoryManager_Free(text);
}

// The optional legacy argument of the list, stack, queue and grid readers.
bool LegacyArgument(int argc, RValue* args) { return argc > 2 && KVGI32(args, 2) > 0; }

}  // namespace

BUILTIN(F_DsStackWriteText)
{
    if (CDS_Stack* stack = DsArg_Stack(args, 0)) SetTextResult(result, DsText_WriteStack(stack));
}

BUILTIN(F_DsStackReadText)
{
    CDS_Stack* stack = DsArg_Stack(args, 0);
    if (stack == nullptr) return;
    const char* text = KVGS(args, 1);
    DsText_ReadStack(stack, text, LegacyArgument(argc, args));
}

BUILTIN(F_DsQueueWriteText)
{
    if (CDS_Queue* queue = DsArg_Queue(args, 0)) SetTextResult(result, DsText_WriteQueue(queue));
}

BUILTIN(F_DsQueueReadText)
{
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue == nullptr) return;
    const char* text = KVGS(args, 1);
    DsText_ReadQueue(queue, text, LegacyArgument(argc, args));
}

BUILTIN(F_DsListWriteText)
{
    DsMutexGuard lock;
    if (CDS_List* list = DsArg_List(args, 0)) SetTextResult(result, DsText_WriteList(list));
}

BUILTIN(F_DsListReadText)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    const char* text = KVGS(args, 1);
    DsText_ReadList(list, text, LegacyArgument(argc, args));
}

BUILTIN(F_DsMapWriteText)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) SetTextResult(result, DsText_WriteMap(map));
}

BUILTIN(F_DsMapReadText)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    const char* text = KVGS(args, 1);
    // Read as the other readers read theirs; a map has no legacy value form.
    if (argc > 2) KVGI32(args, 2);
    DsText_ReadMap(map, text);
}

BUILTIN(F_DsPriorityWriteText)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) SetTextResult(result, DsText_WritePriority(priority));
}

BUILTIN(F_DsPriorityReadText)
{
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    const char* text = KVGS(args, 1);
    bool legacy = argc > 2 && KVGB(args, 2);
    DsText_ReadPriority(priority, text, legacy);
}

BUILTIN(F_DsGridWriteText)
{
    if (CDS_Grid* grid = DsArg_Grid(args, 0)) SetTextResult(result, DsText_WriteGrid(grid));
}

BUILTIN(F_DsGridReadText)
{
    CDS_Grid* grid = DsArg_Grid(args, 0);
    if (grid == nullptr) return;
    const char* text = KVGS(args, 1);
    DsText_ReadGrid(grid, text, LegacyArgument(argc, args));
}
