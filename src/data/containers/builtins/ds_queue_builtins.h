// The ds_queue built-ins. Queues belong to the main thread; nothing here locks.
#pragma once

#include "runtime/builtin_signature.h"

void DsQueue_RegisterBuiltins();

void F_DsQueueCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueEnqueue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueDequeue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueHead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueTail(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
