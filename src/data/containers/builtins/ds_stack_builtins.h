// The ds_stack built-ins. Stacks belong to the main thread; nothing here locks.
#pragma once

#include "runtime/builtin_signature.h"

void DsStack_RegisterBuiltins();

void F_DsStackCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackPush(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackPop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackTop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
