#include "data/containers/builtins/ds_queue_builtins.h"

#include "data/containers/builtins/ds_shared_builtins.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/function_registry.h"

void DsQueue_RegisterBuiltins()
{
    using Q = CDS_Queue;
    Function_Add("ds_queue_create", DsCreate<Q>, 0, true);
    Function_Add("ds_queue_destroy", DsDestroy<Q>, 1, true);
    Function_Add("ds_queue_clear", DsClear<Q>, 1, true);
    Function_Add("ds_queue_copy", DsCopy<Q>, 2, true);
    Function_Add("ds_queue_size", DsSize<Q>, 1, true);
    Function_Add("ds_queue_empty", DsEmpty<Q>, 1, true);
    Function_Add("ds_queue_enqueue", DsAddEach<Q, &Q::Enqueue>, -1, true);
    Function_Add("ds_queue_dequeue", DsTake<Q, &Q::Dequeue>, 1, true);
    Function_Add("ds_queue_head", DsPeek<Q, &Q::Head>, 1, true);
    Function_Add("ds_queue_tail", DsPeek<Q, &Q::Tail>, 1, true);
    Function_Add("ds_queue_write", F_DsQueueWriteText, 1, true);
    Function_Add("ds_queue_read", F_DsQueueReadText, 2, true);
}
