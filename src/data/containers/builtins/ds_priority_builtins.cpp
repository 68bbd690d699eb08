#include "data/containers/builtins/ds_priority_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

void F_DsPriorityCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    DsResult_Ref(result, REFTYPE_DS_PRIORITY, DsPriority_Create());
}

void F_DsPriorityDestroy(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (DsArg_Priority(args, 0)) DsPriority_Destroy(Arg_GetRef(args, 0, REFTYPE_DS_PRIORITY, true));
}

void F_DsPriorityClear(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->Clear();
}

void F_DsPriorityCopy(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* destination = DsArg_Priority(args, 0);
    if (destination == nullptr) return;
    if (CDS_Priority* source = DsArg_Priority(args, 1)) destination->CopyFrom(source);
}

void F_DsPrioritySize(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) RValue_SetReal(result, priority->GetSize());
}

void F_DsPriorityEmpty(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) DsResult_Truth(result, priority->Empty());
}

void F_DsPriorityAdd(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->ChangePriority(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    if (const RValue* found = priority->FindPriority(&args[1])) DsResult_Plain(result, found);
}

void F_DsPriorityDeleteValue(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = DsArg_Priority(args, 0)) priority->DeleteValue(&args[1]);
}

void F_DsPriorityDeleteMin(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    priority->DeleteMin(result);
    DsValue_StripMarks(result);
}

void F_DsPriorityFindMin(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    if (const RValue* found = priority->FindMin()) DsResult_Plain(result, found);
}

void F_DsPriorityDeleteMax(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    priority->DeleteMax(result);
    DsValue_StripMarks(result);
}

void F_DsPriorityFindMax(RValue* result, CInstance*, CInstance*, int, RValue* args)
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
