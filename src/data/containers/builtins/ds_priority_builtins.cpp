#include "data/containers/builtins/ds_priority_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

BUILTIN(F_DsPriorityCreate)
{
    DsResult_Ref(result, REFTYPE_DS_PRIORITY, DsPriority_Create());
}

BUILTIN(F_DsPriorityDestroy)
{
    if (DsArg_Priority(args, 0)) DsPriority_Destroy(Arg_GetRef(args, 0, REFTYPE_DS_PRIORITY, true));
}

BUILTIN(F_DsPriorityClear)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->Clear();
}

BUILTIN(F_DsPriorityCopy)
{
    CDS_Priority* destination = DsArg_Priority(args, 0);
    if (destination == nullptr) return;
    if (CDS_Priority* source = DsArg_Priority(args, 1)) destination->CopyFrom(source);
}

BUILTIN(F_DsPrioritySize)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) RValue_SetReal(result, priority->GetSize());
}

BUILTIN(F_DsPriorityEmpty)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) DsResult_Truth(result, priority->Empty());
}

BUILTIN(F_DsPriorityAdd)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->Add(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityChangePriority)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->ChangePriority(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityFindPriority)
{
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    if (const RValue* found = priority->FindPriority(&args[1])) DsResult_Plain(result, found);
}

BUILTIN(F_DsPriorityDeleteValue)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->DeleteValue(&args[1]);
}

BUILTIN(F_DsPriorityDeleteMin)
{
    RValue_SetReal(result, 0.0);
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    priority->DeleteMin(result);
    DsValue_StripMarks(result);
}

BUILTIN(F_DsPriorityFindMin)
{
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    if (const RValue* found = priority->FindMin()) DsResult_Plain(result, found);
}

BUILTIN(F_DsPriorityDeleteMax)
{
    RValue_SetReal(result, 0.0);
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    priority->DeleteMax(result);
    DsValue_StripMarks(result);
}

BUILTIN(F_DsPriorityFindMax)
{
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    if (const RValue* found = priority->FindMax()) DsResult_Plain(result, found);
}

void DsPriority_RegisterBuiltins()
{
    Function_Add("ds_priority_create", F_DsPriorityCreate, 0, true);
    Function_Add("ds_priority_destroy", F_DsPriorityDestroy, 1, true);
    Function_Add("ds_priority_clear", F_DsPriorityClear, 1, true);
    Function_Add("ds_priority_copy", F_DsPriorityCopy, 2, true);
    Function_Add("ds_priority_size", F_DsPrioritySize, 1, true);
    Function_Add("ds_priority_empty", F_DsPriorityEmpty, 1, true);
    Function_Add("ds_priority_add", F_DsPriorityAdd, 3, true);
    Function_Add("ds_priority_change_priority", F_DsPriorityChangePriority, 3, true);
    Function_Add("ds_priority_find_priority", F_DsPriorityFindPriority, 2, true);
    Function_Add("ds_priority_delete_value", F_DsPriorityDeleteValue, 2, true);
    Function_Add("ds_priority_delete_min", F_DsPriorityDeleteMin, 1, true);
    Function_Add("ds_priority_find_min", F_DsPriorityFindMin, 1, true);
    Function_Add("ds_priority_delete_max", F_DsPriorityDeleteMax, 1, true);
    Function_Add("ds_priority_find_max", F_DsPriorityFindMax, 1, true);
    Function_Add("ds_priority_write", F_DsPriorityWriteText, 1, true);
    Function_Add("ds_priority_read", F_DsPriorityReadText, 2, true);
}
