#include "data/containers/builtins/ds_priority_builtins.h"

#include "data/containers/builtins/ds_shared_builtins.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/function_registry.h"

namespace {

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

BUILTIN(F_DsPriorityDeleteMax)
{
    RValue_SetReal(result, 0.0);
    CDS_Priority* priority = DsArg_Priority(args, 0);
    if (priority == nullptr) return;
    priority->DeleteMax(result);
    DsValue_StripMarks(result);
}

}  // namespace

void DsPriority_RegisterBuiltins()
{
    using P = CDS_Priority;
    Function_Add("ds_priority_create", DsCreate<P>, 0, true);
    Function_Add("ds_priority_destroy", DsDestroy<P>, 1, true);
    Function_Add("ds_priority_clear", DsClear<P>, 1, true);
    Function_Add("ds_priority_copy", DsCopy<P>, 2, true);
    Function_Add("ds_priority_size", DsSize<P>, 1, true);
    Function_Add("ds_priority_empty", DsEmpty<P>, 1, true);
    Function_Add("ds_priority_add", F_DsPriorityAdd, 3, true);
    Function_Add("ds_priority_change_priority", F_DsPriorityChangePriority, 3, true);
    Function_Add("ds_priority_find_priority", F_DsPriorityFindPriority, 2, true);
    Function_Add("ds_priority_delete_value", F_DsPriorityDeleteValue, 2, true);
    Function_Add("ds_priority_delete_min", F_DsPriorityDeleteMin, 1, true);
    Function_Add("ds_priority_find_min", DsPeek<P, &P::FindMin>, 1, true);
    Function_Add("ds_priority_delete_max", F_DsPriorityDeleteMax, 1, true);
    Function_Add("ds_priority_find_max", DsPeek<P, &P::FindMax>, 1, true);
    Function_Add("ds_priority_write", F_DsPriorityWriteText, 1, true);
    Function_Add("ds_priority_read", F_DsPriorityReadText, 2, true);
}
