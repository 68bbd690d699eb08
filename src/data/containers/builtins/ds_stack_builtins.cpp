#include "data/containers/builtins/ds_stack_builtins.h"

#include "data/containers/builtins/ds_shared_builtins.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/function_registry.h"

void DsStack_RegisterBuiltins()
{
    using S = CDS_Stack;
    Function_Add("ds_stack_create", DsCreate<S>, 0, true);
    Function_Add("ds_stack_destroy", DsDestroy<S>, 1, true);
    Function_Add("ds_stack_clear", DsClear<S>, 1, true);
    Function_Add("ds_stack_copy", DsCopy<S>, 2, true);
    Function_Add("ds_stack_size", DsSize<S>, 1, true);
    Function_Add("ds_stack_empty", DsEmpty<S>, 1, true);
    Function_Add("ds_stack_push", DsAddEach<S, &S::Push>, -1, true);
    Function_Add("ds_stack_pop", DsTake<S, &S::Pop>, 1, true);
    Function_Add("ds_stack_top", DsPeek<S, &S::Top>, 1, true);
    Function_Add("ds_stack_write", F_DsStackWriteText, 1, true);
    Function_Add("ds_stack_read", F_DsStackReadText, 2, true);
}
