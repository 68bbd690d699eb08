// The script built-ins that make arrays, measure them, read and write their
// elements (also the access forms compiled code calls, which accept a
// pointer to the variable holding the array), grow and shrink them in place,
// copy, join and compare them. Function_Array_Register registers the whole
// array block of the maths module, the higher-order, search, reordering and
// set built-ins at their places within it.
#pragma once

#include "runtime/builtin_signature.h"

void Function_Array_Register();

void F_ArrayLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayLength2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayHeight2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@array_get@@"
void F_ArrayGetCompiled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@array_get_2D@@"
void F_ArrayGet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayEquals(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayResize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayPush(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayPop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayShift(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayInsert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayLast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayConcat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@array_set_owner@@"
void F_ArraySetOwner(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
