#include "data/containers/builtins/ds_stack_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_stack.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

BUILTIN(F_DsStackCreate)
{
    DsResult_Ref(result, REFTYPE_DS_STACK, DsStack_Create());
}

BUILTIN(F_DsStackDestroy)
{
    if (DsArg_Stack(args, 0)) DsStack_Destroy(Arg_GetRef(args, 0, REFTYPE_DS_STACK, true));
}

BUILTIN(F_DsStackClear)
{
    if (CDS_Stack* stack = DsArg_Stack(args, 0)) stack->Clear();
}

BUILTIN(F_DsStackCopy)
{
    CDS_Stack* destination = DsArg_Stack(args, 0);
    if (destination == nullptr) return;
    if (CDS_Stack* source = DsArg_Stack(args, 1)) destination->CopyFrom(source);
}

BUILTIN(F_DsStackSize)
{
    if (CDS_Stack* stack = DsArg_Stack(args, 0)) RValue_SetReal(result, stack->GetSize());
}

BUILTIN(F_DsStackEmpty)
{
    if (CDS_Stack* stack = DsArg_Stack(args, 0)) DsResult_Truth(result, stack->Empty());
}

BUILTIN(F_DsStackPush)
{
    if (argc < 1) return;
    CDS_Stack* stack = DsArg_Stack(args, 0);
    if (stack == nullptr) return;
    for (int i = 1; i < argc; ++i) stack->Push(&args[i]);
}

BUILTIN(F_DsStackPop)
{
    CDS_Stack* stack = DsArg_Stack(args, 0);
    if (stack && stack->Pop(result)) DsValue_StripMarks(result);
}

BUILTIN(F_DsStackTop)
{
    CDS_Stack* stack = DsArg_Stack(args, 0);
    if (stack == nullptr) return;
    if (const RValue* top = stack->Top()) DsResult_Plain(result, top);
}

void DsStack_RegisterBuiltins()
{
    Function_Add("ds_stack_create", F_DsStackCreate, 0, true);
    Function_Add("ds_stack_destroy", F_DsStackDestroy, 1, true);
    Function_Add("ds_stack_clear", F_DsStackClear, 1, true);
    Function_Add("ds_stack_copy", F_DsStackCopy, 2, true);
    Function_Add("ds_stack_size", F_DsStackSize, 1, true);
    Function_Add("ds_stack_empty", F_DsStackEmpty, 1, true);
    Function_Add("ds_stack_push", F_DsStackPush, -1, true);
    Function_Add("ds_stack_pop", F_DsStackPop, 1, true);
    Function_Add("ds_stack_top", F_DsStackTop, 1, true);
    Function_Add("ds_stack_write", F_DsStackWriteText, 1, true);
    Function_Add("ds_stack_read", F_DsStackReadText, 2, true);
}
