#include "data/containers/builtins/ds_queue_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"

void F_DsQueueCreate(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    DsResult_Ref(result, REFTYPE_DS_QUEUE, DsQueue_Create());
}

void F_DsQueueDestroy(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (DsArg_Queue(args, 0)) DsQueue_Destroy(Arg_GetRef(args, 0, REFTYPE_DS_QUEUE, true));
}

void F_DsQueueClear(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsArg_Queue(args, 0)) queue->Clear();
}

void F_DsQueueCopy(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* destination = DsArg_Queue(args, 0);
    if (destination == nullptr) return;
    if (CDS_Queue* source = DsArg_Queue(args, 1)) destination->CopyFrom(source);
}

void F_DsQueueSize(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsArg_Queue(args, 0)) RValue_SetReal(result, queue->GetSize());
}

void F_DsQueueEmpty(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsArg_Queue(args, 0)) DsResult_Truth(result, queue->Empty());
}

void F_DsQueueEnqueue(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue && queue->Dequeue(result)) DsValue_StripMarks(result);
}

void F_DsQueueHead(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* queue = DsArg_Queue(args, 0);
    if (queue == nullptr) return;
    if (const RValue* head = queue->Head()) DsResult_Plain(result, head);
}

void F_DsQueueTail(RValue* result, CInstance*, CInstance*, int, RValue* args)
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
