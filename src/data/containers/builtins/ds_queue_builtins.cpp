#include "data/containers/builtins/ds_queue_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

BUILTIN(F_DsQueueCreate)
{
    DsResult_Ref(result, REFTYPE_DS_QUEUE, DsQueue_Create());
}

BUILTIN(F_DsQueueDestroy)
{
    if (DsArg_Queue(args, 0)) DsQueue_Destroy(Arg_GetRef(args, 0, REFTYPE_DS_QUEUE, true));
}

BUILTIN(F_DsQueueClear)
{
    if (CDS_Queue* queue = DsArg_Queue(args, 0)) queue->Clear();
}

BUILTIN(F_DsQueueCopy)
{
    CDS_Queue* destination = DsArg_Queue(args, 0);
    if (destination == nullptr) return;
    if (CDS_Queue* source = DsArg_Queue(args, 1)) destination->CopyFrom(source);
}

BUILTIN(F_DsQueueSize)
{
    if (CDS_Queue* queue = DsArg_Queue(args, 0)) RValue_SetReal(result, queue->GetSize());
}

BUILTIN(F_DsQueueEmpty)
{
    if (CDS_Queue* queue = DsArg_Queue(args, 0)) DsResult_Truth(result, queue->Empty());
}

BUILTIN(F_DsQueueEnqueue)
{
    if (argc < 1) return;
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

BUILTIN(F_DsQueueDequeue)
{
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue && queue->Dequeue(result)) DsValue_StripMarks(result);
}

BUILTIN(F_DsQueueHead)
{
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue == nullptr) return;
    if (const RValue* head = queue->Head()) DsResult_Plain(result, head);
}

BUILTIN(F_DsQueueTail)
{
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue == nullptr) return;
    if (const RValue* tail = queue->Tail()) DsResult_Plain(result, tail);
}

void DsQueue_RegisterBuiltins()
{
    Function_Add("ds_queue_create", F_DsQueueCreate, 0, true);
    Function_Add("ds_queue_destroy", F_DsQueueDestroy, 1, true);
    Function_Add("ds_queue_clear", F_DsQueueClear, 1, true);
    Function_Add("ds_queue_copy", F_DsQueueCopy, 2, true);
    Function_Add("ds_queue_size", F_DsQueueSize, 1, true);
    Function_Add("ds_queue_empty", F_DsQueueEmpty, 1, true);
    Function_Add("ds_queue_enqueue", F_DsQueueEnqueue, -1, true);
    Function_Add("ds_queue_dequeue", F_DsQueueDequeue, 1, true);
    Function_Add("ds_queue_head", F_DsQueueHead, 1, true);
    Function_Add("ds_queue_tail", F_DsQueueTail, 1, true);
    Function_Add("ds_queue_write", F_DsQueueWriteText, 1, true);
    Function_Add("ds_queue_read", F_DsQueueReadText, 2, true);
}
